// PNG encoding and decoding through libspng.
//
// Decoding accepts any PNG colour type and bit depth and converts it to 8-bit
// RGB or RGBA; encoding writes 8-bit truecolour (with alpha for 4 channels).
// Every failure is answered as an Error naming libspng's reason; nothing here
// logs, the caller decides whether a bad file is worth a log line.
#include "engine/media/png.h"

#include <fmt/format.h>
#include <spng.h>

#include <algorithm>
#include <memory>

#include "engine/platform/file_util.h"

namespace engine {
namespace {

// Refuse absurd headers before allocating: 16k x 16k RGBA is already 1 GiB.
constexpr std::uint32_t kMaxDimension = 16384;

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

Error SpngError(std::string_view what, int code) {
    return Error{fmt::format("PNG {}: {}", what, spng_strerror(code))};
}

}  // namespace

Result<std::vector<std::uint8_t>> EncodePng(const Image& image, const PngEncodeOptions& options) {
    if (image.channels != 3 && image.channels != 4) {
        return Error{fmt::format("PNG encode: unsupported channel count {}", image.channels)};
    }
    if (image.empty()) return Error{"PNG encode: empty image"};
    const std::size_t expected = std::size_t(image.width) * image.height * image.channels;
    if (image.pixels.size() != expected) {
        return Error{fmt::format("PNG encode: pixel buffer holds {} bytes, {}x{}x{} needs {}",
                                 image.pixels.size(), image.width, image.height, image.channels, expected)};
    }

    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return Error{"PNG encode: out of memory"};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, std::clamp(options.zlibLevel, 0, 9));
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, options.runLengthOnly ? 3 /* Z_RLE */ : 0);
    const int filter = options.filter == PngEncodeOptions::Filter::Paeth ? int(SPNG_FILTER_CHOICE_PAETH)
                       : options.filter == PngEncodeOptions::Filter::Up  ? int(SPNG_FILTER_CHOICE_UP)
                                                                         : int(SPNG_FILTER_CHOICE_ALL);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filter);

    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(image.width);
    ihdr.height = std::uint32_t(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = image.channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    if (int rc = spng_set_ihdr(ctx.get(), &ihdr)) return SpngError("encode", rc);

    if (int rc = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                   SPNG_ENCODE_FINALIZE)) {
        return SpngError("encode", rc);
    }

    std::size_t length = 0;
    int rc = 0;
    // The buffer is ours once taken; libspng allocates it with malloc.
    std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &length, &rc),
                                                       &std::free);
    if (!buffer || rc) return SpngError("encode", rc);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

Result<PngSize> ReadPngSize(std::span<const std::uint8_t> bytes) {
    Context ctx(spng_ctx_new(0));
    if (!ctx) return Error{"PNG header: out of memory"};
    spng_ihdr ihdr{};
    int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc != 0) return SpngError("header", rc);
    return PngSize{ihdr.width, ihdr.height};
}

Result<Image> DecodePng(std::span<const std::uint8_t> bytes, int channels) {
    if (channels != 3 && channels != 4) {
        return Error{fmt::format("PNG decode: unsupported channel count {}", channels)};
    }
    if (bytes.empty()) return Error{"PNG decode: no data"};

    Context ctx(spng_ctx_new(0));
    if (!ctx) return Error{"PNG decode: out of memory"};
    spng_set_image_limits(ctx.get(), kMaxDimension, kMaxDimension);
    // Keep metadata chunks from eating memory; pixel data is bounded above.
    spng_set_chunk_limits(ctx.get(), 64u << 20, 64u << 20);
    if (int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size())) return SpngError("decode", rc);

    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return SpngError("decode", rc);

    const int format = channels == 4 ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t size = 0;
    if (int rc = spng_decoded_image_size(ctx.get(), format, &size)) return SpngError("decode", rc);

    Image image;
    image.width = int(ihdr.width);
    image.height = int(ihdr.height);
    image.channels = channels;
    image.pixels.resize(size);
    // SPNG_DECODE_TRNS turns a tRNS colour key into alpha for RGBA output.
    const int flags = channels == 4 ? SPNG_DECODE_TRNS : 0;
    if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), size, format, flags)) {
        return SpngError("decode", rc);
    }
    return image;
}

Result<Image> LoadPngFile(const std::filesystem::path& file, int channels) {
    auto bytes = ReadFileBytes(file);
    if (!bytes) return Error{fmt::format("PNG file {} cannot be read", file.string())};
    auto image = DecodePng(*bytes, channels);
    if (!image) return Error{fmt::format("{} ({})", image.error(), file.string())};
    return image;
}

Status SavePngFile(const std::filesystem::path& file, const Image& image) {
    auto bytes = EncodePng(image);
    if (!bytes) return Error{bytes.error()};
    return WriteFileAtomic(file, std::span<const std::uint8_t>(*bytes));
}

}  // namespace engine
