// PNG encoding and decoding (libspng).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace engine {

// How hard the encoder works. The default is tuned for screenshots: zlib's
// fastest level with run-length matching over the Paeth filter, instead of
// trying every filter on every row at level 6; on rendered frames that is
// several times faster for about a seventh more bytes.
struct PngEncodeOptions {
    // Adaptive: every filter tried per row. Fast: Up for one stream (deflated
    // by libdeflate, where Paeth gains no bytes for its cost), Paeth for strips
    // (zlib's run-length matching needs it to stay small).
    enum class Filter { Paeth, Up, Adaptive, Fast };
    int zlibLevel = 1;  // 0..9
    Filter filter = Filter::Fast;
    bool runLengthOnly = true;  // zlib's Z_RLE strategy
    // Large pictures are filtered and deflated in strips of rows on this many
    // threads (0: every core, 1: one stream), joined into one zlib stream.
    // Adaptive filtering always takes the single stream.
    int threads = 0;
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
