// Whole-file reads and atomic replacement.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace engine {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so a stop in the middle leaves the old file whole.
// Creates the directory when missing.
Status WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text);

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);
std::optional<std::string> ReadFileText(const std::filesystem::path& path);

}  // namespace engine
