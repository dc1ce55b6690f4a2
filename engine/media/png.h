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
struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// The size in the PNG header, read without decoding any pixels: a caller can
// refuse a size before a corrupt or hostile header asks for a huge buffer.
Result<PngSize> ReadPngSize(std::span<const std::uint8_t> bytes);
// Decodes PNG bytes; `channels` 3 or 4 picks the output format.
Result<Image> DecodePng(std::span<const std::uint8_t> bytes, int channels = 4);
Result<Image> LoadPngFile(const std::filesystem::path& file, int channels = 4);
Status SavePngFile(const std::filesystem::path& file, const Image& image);

}  // namespace engine
