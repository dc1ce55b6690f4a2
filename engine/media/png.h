// PNG encoding and decoding (libspng).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace engine {

// How hard the encoder works. The default is tuned for screenshots: a fast
// zlib level and one cheap row filter ("up") instead of trying every filter
// on every row, which on rendered frames costs several times the time for a
// few per cent of size.
struct PngEncodeOptions {
    int zlibLevel = 2;             // 0..9
    bool adaptiveFilters = false;  // true: every filter tried per row (libpng's default way)
    int zlibStrategy = 0;          // Z_DEFAULT_STRATEGY; 1 filtered, 3 RLE
};

// Encodes an RGB or RGBA image as PNG bytes.
Result<std::vector<std::uint8_t>> EncodePng(const Image& image, const PngEncodeOptions& options = {});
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
