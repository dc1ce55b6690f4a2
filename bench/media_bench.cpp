// PNG and GIF encoding of app-sized frames.
//
// Frames: the PNGs in $VORNIKA_BENCH_FRAMES when set (bench/gif_compare.sh
// with KEEP=DIR leaves 30 real 1080x1920 app frames there), else drawn here:
// a soft background and a flat-shaded figure with outlines that sways a
// little from frame to frame, as her idle animation does.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/media/gif_encoder.h"
#include "engine/media/png.h"

namespace {

// Paints one 3-channel frame from its index alone, so the same index gives the same picture on
// each run. The sine's period is 2π / 0.21, about 30 frames, so the 30 frames that Frames draws
// make nearly one full sway; at a width of 1080 the shift stays within 10.8 pixels.
engine::Image DrawFrame(int w, int h, int index) {
    engine::Image image(w, h, 3);
    const float sway = std::sin(index * 0.21f) * w * 0.01f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            // Multiplying before the integer division keeps the gradient: y / h on its own would
            // be 0 in every row. On the last row of 1920 the red drop is 30 * 1919 / 1920 = 29,
            // giving 207.
            p[0] = std::uint8_t(236 - 30 * y / h);
            p[1] = std::uint8_t(226 - 20 * y / h + 8 * x / w);
            p[2] = std::uint8_t(244 - 10 * y / h);
            // fx and fy measure the pixel from the figure's centre in units of its half width and
            // half height, so r < 1 is the inside of an ellipse. The sway is scaled by 1 - y / h:
            // full at the top row, nearly nothing at the bottom, which makes the figure lean
            // instead of slide.
            const float fx = (x - w * 0.5f - sway * (1.0f - float(y) / h)) / (w * 0.16f);
            const float fy = (y - h * 0.55f) / (h * 0.38f);
            const float r = fx * fx + fy * fy;
            // Flat colours are chosen by side and height, then the rim overwrites them with grey.
            // The grey runs from about 60 + 0.06 * 1500 = 150 at r = 0.94 down to 60 at r = 1, so
            // it stays within a byte.
            if (r < 1.0f) {
                const bool shade = fx > 0.35f;
                const bool dress = fy > -0.3f;
                p[0] = dress ? (shade ? 170 : 214) : (shade ? 222 : 250);
                p[1] = dress ? (shade ? 80 : 110) : (shade ? 180 : 214);
                p[2] = dress ? (shade ? 120 : 150) : (shade ? 168 : 196);
                // A soft edge: the anti-aliased outline.
                if (r > 0.94f) p[0] = p[1] = p[2] = std::uint8_t(60 + (1.0f - r) * 1500);
            }
        }
    }
    return image;
}

// Returns exactly 30 frames of w x h on either path. The folder is used only if it yields at least
// 30 loadable PNGs of that exact size; with 29, all frames are drawn instead.
std::vector<engine::Image> Frames(int w, int h) {
    std::vector<engine::Image> frames;
    if (const char* folder = std::getenv("VORNIKA_BENCH_FRAMES")) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        // With the error code passed, a folder that can't be opened gives an empty loop instead of
        // an exception, and the drawn frames take over.
        for (auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".png") files.push_back(entry.path());
        // Directory order is unspecified, so the paths are sorted to keep the motion in sequence.
        // The order is by text: names need zero-padded numbers, since "10.png" sorts before
        // "2.png".
        std::sort(files.begin(), files.end());
        for (auto& file : files) {
            auto image = engine::LoadPngFile(file, 3);
            if (image && image->width == w && image->height == h) frames.push_back(std::move(image.value()));
        }
        if (frames.size() >= 30) {
            frames.resize(30);
            return frames;
        }
        // Drops a partial set, which would otherwise be followed by 30 drawn frames.
        frames.clear();
    }
    for (int i = 0; i < 30; ++i) frames.push_back(DrawFrame(w, h, i));
    return frames;
}

// The first call builds all 30 frames and keeps a copy of the first; later calls return the same
// object. Call it before the timed loop, as both PNG benchmarks do.
const engine::Image& PngFrame() {
    static const engine::Image frame = Frames(1080, 1920).front();
    return frame;
}

// Arg: threads for the row strips (1: one stream, 0: every core).
void BM_PngEncode_Ours_1080x1920(benchmark::State& state) {
    const engine::Image& frame = PngFrame();
    engine::PngEncodeOptions options;
    options.threads = int(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = engine::EncodePng(frame, options);
        // A failed encode shows up as a "bytes" counter of 0, not as an error.
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
// Wall time is reported because the main thread's CPU time would leave out work done on other
// threads.
BENCHMARK(BM_PngEncode_Ours_1080x1920)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng with its default settings (zlib level 6, every filter tried per row), to memory.
void BM_PngEncode_LibpngDefault_1080x1920(benchmark::State& state) {
    const engine::Image& frame = PngFrame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error callback given above, libpng reports a failure in the calls below by
        // jumping back to this point.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            return;
        }
        // The output vector's address travels as libpng's io pointer, since a lambda used as a C
        // callback can't capture it.
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
                v->insert(v->end(), data, data + length);
            },
            nullptr);
        // 8-bit RGB matches the 3 channels that both sources in Frames produce; another channel
        // count would make libpng misread the rows.
        png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < frame.height; ++y)
            png_write_row(png, const_cast<std::uint8_t*>(frame.Pixel(0, y)));
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PngEncode_LibpngDefault_1080x1920)->Unit(benchmark::kMillisecond);

// 30 frames, as a GIF capture hands them over; args: width, height, threads (0 = all cores).
void BM_GifEncode30(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<engine::Image> frames = Frames(w, h);
    const auto dir = std::filesystem::temp_directory_path() / ("vornika-gif-bench-" + std::to_string(w));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    engine::GifEncodeSettings settings;
    settings.width = w;
    settings.height = h;
    settings.threads = int(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        // Each run gets its own copy, made with the clock stopped, so copying 30 frames isn't
        // timed and the originals stay as built whatever the encoder does with its input.
        std::vector<engine::Image> input = frames;
        state.ResumeTiming();
        auto status = engine::EncodeGifFile(input, settings, dir / "clip.gif");
        if (!status) {
            state.SkipWithError(status.error().c_str());
            return;
        }
    }
    // The size has to be read before the directory is removed. It is that of the last run's clip,
    // as each run writes to the same path.
    state.counters["bytes"] = double(std::filesystem::file_size(dir / "clip.gif", ec));
    std::filesystem::remove_all(dir, ec);
    state.counters["threads"] =
        settings.threads ? settings.threads : double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_GifEncode30)
    ->Args({540, 960, 1})
    ->Args({540, 960, 2})
    ->Args({540, 960, 0})
    ->Args({1080, 1920, 1})
    ->Args({1080, 1920, 2})
    ->Args({1080, 1920, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
