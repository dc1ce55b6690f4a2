// PNG encoding and decoding (libspng).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace engine {

// Encodes an RGB or RGBA image as PNG bytes.
Result<std::vector<std::uint8_t>> EncodePng(const Image& image);
// Decodes PNG bytes; `channels` 3 or 4 picks the output format.
Result<Image> DecodePng(std::span<const std::uint8_t> bytes, int channels = 4);
Result<Image> LoadPngFile(const std::filesystem::path& file, int channels = 4);
Status SavePngFile(const std::filesystem::path& file, const Image& image);

}  // namespace engine
