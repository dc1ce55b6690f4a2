// PNG encoding and decoding through libspng.
//
// Decoding accepts any PNG colour type and bit depth and converts it to 8-bit
// RGB or RGBA; encoding writes 8-bit truecolour (with alpha for 4 channels).
// Every failure is answered as an Error naming libspng's reason; nothing here
// logs, the caller decides whether a bad file is worth a log line.
#include "engine/media/png.h"

#include <fmt/format.h>
#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <thread>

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

// Rows under which one stream is as quick as strips on threads.
constexpr int kMinRowsForStrips = 256;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value >> 24));
    out.push_back(std::uint8_t(value >> 16));
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
              std::size_t length) {
    PutU32(out, std::uint32_t(length));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    PutU32(out, std::uint32_t(crc32(0, out.data() + start, uInt(length + 4))));
}

// The PNG around a finished zlib stream of filtered rows.
std::vector<std::uint8_t> WrapPng(const Image& image, std::span<const std::uint8_t> idat) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.reserve(idat.size() + 64);
    std::vector<std::uint8_t> ihdr;
    PutU32(ihdr, std::uint32_t(image.width));
    PutU32(ihdr, std::uint32_t(image.height));
    ihdr.insert(ihdr.end(), {8, std::uint8_t(image.channels == 4 ? 6 : 2), 0, 0, 0});
    PutChunk(png, "IHDR", ihdr.data(), ihdr.size());
    // Chunks hold at most 2^31 - 1 bytes.
    constexpr std::size_t kChunk = std::size_t(1) << 30;
    for (std::size_t at = 0; at < idat.size(); at += kChunk)
        PutChunk(png, "IDAT", idat.data() + at, std::min(kChunk, idat.size() - at));
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

// One strip of rows: filtered, deflated as raw blocks that end on a byte
// boundary (a sync flush) or, for the last strip, with the final block.
struct Strip {
    int firstRow = 0, rowCount = 0;
    bool last = false;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
    std::string error;
};

// Filters rows [firstRow, firstRow + rowCount) into `filtered`, each row
// led by its filter byte.
void FilterRows(const Image& image, const PngEncodeOptions& options, int firstRow, int rowCount,
                std::uint8_t* filtered) {
    const std::size_t rowBytes = std::size_t(image.width) * image.channels;
    const int bpp = image.channels;
    for (int r = 0; r < rowCount; ++r) {
        const int y = firstRow + r;
        const std::uint8_t* row = image.Pixel(0, y);
        const std::uint8_t* above = y > 0 ? image.Pixel(0, y - 1) : nullptr;
        std::uint8_t* out = filtered + r * (rowBytes + 1);
        if (options.filter == PngEncodeOptions::Filter::Up) {
            out[0] = 2;
            for (std::size_t i = 0; i < rowBytes; ++i)
                out[1 + i] = std::uint8_t(row[i] - (above ? above[i] : 0));
        } else {
            out[0] = 4;
            // The first pixel has no left neighbour: Paeth picks the byte above.
            const std::size_t lead = std::min(rowBytes, std::size_t(bpp));
            for (std::size_t i = 0; i < lead; ++i) out[1 + i] = std::uint8_t(row[i] - (above ? above[i] : 0));
            if (!above) {  // first row: Paeth is Sub
                for (std::size_t i = lead; i < rowBytes; ++i)
                    out[1 + i] = std::uint8_t(row[i] - row[i - bpp]);
                continue;
            }
            // Branch-free so the compiler can vectorise it.
            for (std::size_t i = lead; i < rowBytes; ++i) {
                const int a = row[i - bpp], b = above[i], c = above[i - bpp];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int pick = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                out[1 + i] = std::uint8_t(row[i] - pick);
            }
        }
    }
}

void EncodeStrip(const Image& image, const PngEncodeOptions& options, Strip& strip) {
    const std::size_t rowBytes = std::size_t(image.width) * image.channels;
    std::vector<std::uint8_t> filtered((rowBytes + 1) * strip.rowCount);
    FilterRows(image, options, strip.firstRow, strip.rowCount, filtered.data());
    strip.filteredBytes = filtered.size();
    strip.adler = adler32(1, filtered.data(), uInt(filtered.size()));

    z_stream z{};
    if (deflateInit2(&z, std::clamp(options.zlibLevel, 0, 9), Z_DEFLATED, -15, 8,
                     options.runLengthOnly ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK) {
        strip.error = "PNG encode: zlib cannot start";
        return;
    }
    strip.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = strip.deflated.data();
    z.avail_out = uInt(strip.deflated.size());
    const int rc = deflate(&z, strip.last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((strip.last && rc != Z_STREAM_END) || (!strip.last && rc != Z_OK) || z.avail_in != 0)
        strip.error = "PNG encode: zlib could not compress a strip";
    strip.deflated.resize(strip.deflated.size() - z.avail_out);
    deflateEnd(&z);
}

Result<std::vector<std::uint8_t>> EncodePngInStrips(const Image& image, const PngEncodeOptions& options,
                                                    int threads) {
    std::vector<Strip> strips(static_cast<std::size_t>(threads));
    const int rowsPerStrip = (image.height + threads - 1) / threads;
    for (int i = 0; i < threads; ++i) {
        strips[i].firstRow = i * rowsPerStrip;
        strips[i].rowCount = std::max(0, std::min(rowsPerStrip, image.height - i * rowsPerStrip));
    }
    std::erase_if(strips, [](const Strip& s) { return s.rowCount == 0; });
    strips.back().last = true;
    {
        std::vector<std::thread> workers;
        for (std::size_t i = 1; i < strips.size(); ++i)
            workers.emplace_back([&, i] { EncodeStrip(image, options, strips[i]); });
        EncodeStrip(image, options, strips[0]);
        for (auto& worker : workers) worker.join();
    }
    std::size_t total = 0;
    uLong adler = 1;
    for (const Strip& strip : strips) {
        if (!strip.error.empty()) return Error{strip.error};
        total += strip.deflated.size();
        adler = adler32_combine(adler, strip.adler, z_off_t(strip.filteredBytes));
    }
    // The zlib stream: header, the strips' raw deflate data, the Adler-32 of it all.
    std::vector<std::uint8_t> idat;
    idat.reserve(total + 6);
    idat.push_back(0x78);
    idat.push_back(0x01);
    for (const Strip& strip : strips) idat.insert(idat.end(), strip.deflated.begin(), strip.deflated.end());
    PutU32(idat, std::uint32_t(adler));
    return WrapPng(image, idat);
}

// One stream on the calling thread: every row filtered into one buffer, which
// libdeflate compresses whole (several times quicker than zlib at level 1,
// for about the same size).
Result<std::vector<std::uint8_t>> EncodePngOneStream(const Image& image, const PngEncodeOptions& options) {
    // Neither buffer is cleared first: both are written whole before use.
    const std::size_t rowBytes = std::size_t(image.width) * image.channels;
    const std::size_t filteredSize = (rowBytes + 1) * std::size_t(image.height);
    // Kept per thread between pictures: faulting in fresh pages for every
    // screenshot costs more than filtering them.
    thread_local std::unique_ptr<std::uint8_t[]> scratch;
    thread_local std::size_t scratchSize = 0;
    if (scratchSize < filteredSize) {
        scratch = std::make_unique_for_overwrite<std::uint8_t[]>(filteredSize);
        scratchSize = filteredSize;
    }
    std::uint8_t* filtered = scratch.get();
    FilterRows(image, options, 0, image.height, filtered);
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(std::clamp(options.zlibLevel, 0, 12)), &libdeflate_free_compressor);
    if (!compressor) return Error{"PNG encode: out of memory"};
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    auto idat = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    const std::size_t length =
        libdeflate_zlib_compress(compressor.get(), filtered, filteredSize, idat.get(), bound);
    if (length == 0) return Error{"PNG encode: the compressed image does not fit its bound"};
    return WrapPng(image, std::span<const std::uint8_t>(idat.get(), length));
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

    int threads =
        options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min({threads, 16, image.height / 64 + 1});
    if (image.height >= kMinRowsForStrips && options.filter != PngEncodeOptions::Filter::Adaptive) {
        PngEncodeOptions chosen = options;
        if (chosen.filter == PngEncodeOptions::Filter::Fast)
            chosen.filter = threads > 1 ? PngEncodeOptions::Filter::Paeth : PngEncodeOptions::Filter::Up;
        return threads > 1 ? EncodePngInStrips(image, chosen, threads) : EncodePngOneStream(image, chosen);
    }

    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return Error{"PNG encode: out of memory"};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, std::clamp(options.zlibLevel, 0, 9));
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, options.runLengthOnly ? 3 /* Z_RLE */ : 0);
    const int filter =
        options.filter == PngEncodeOptions::Filter::Paeth || options.filter == PngEncodeOptions::Filter::Fast
            ? int(SPNG_FILTER_CHOICE_PAETH)
        : options.filter == PngEncodeOptions::Filter::Up ? int(SPNG_FILTER_CHOICE_UP)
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
