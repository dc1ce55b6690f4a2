// vornika-gifenc FRAMES_DIR OUT.gif [--threads N]
//
// Encodes the PNG frames of a folder, in name order, with the app's GIF
// encoder and the app's settings (0.1 s a frame, looping forever, quality
// 100), so any frames can be compared with other encoders.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/media/gif_encoder.h"
#include "engine/media/png.h"

namespace {

// Hands back the exit status so that main can print and leave in one statement. 2 marks a bad
// command line; failures while reading, decoding or encoding return 1.
int Usage() {
    std::fputs("usage: vornika-gifenc FRAMES_DIR OUT.gif [--threads N]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    int threads = 0;
    std::vector<std::string_view> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The flag needs a following argument. A trailing "--threads" falls through to the
        // positional list instead and fails the count check unless it happens to make up the two.
        if (args[i] == "--threads" && i + 1 < args.size()) {
            const std::string_view value = args[++i];
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), threads);
            // The end check rejects a number with anything after it: "8x" parses as 8 but stops at
            // the x. An empty value fails through ec. Zero is accepted and means the same as
            // leaving the option out.
            if (ec != std::errc{} || end != value.data() + value.size() || threads < 0) return Usage();
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) return Usage();
    const std::filesystem::path folder(positional[0]), out(positional[1]);

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // The extension match is exact, so "a.png" and "a.PNG" are taken but "a.Png" is skipped.
        if (it->path().extension() == ".png" || it->path().extension() == ".PNG") files.push_back(it->path());
    }
    // An error ends the loop just as reaching the end does, so this test is what tells a partial
    // listing from a full one.
    if (ec) {
        std::fprintf(stderr, "vornika-gifenc: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    // Directory order is unspecified, so the sort sets the playing order. It compares text, not
    // numbers: "f10.png" comes before "f2.png", so frame numbers need leading zeros.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "vornika-gifenc: no PNG frames in %s\n", folder.c_str());
        return 1;
    }

    // The frames are decoded on as many threads as the encoder uses.
    const auto start = std::chrono::steady_clock::now();
    std::vector<engine::Image> frames(files.size());
    // One error slot per frame, so the failure reported is the first in name order, whichever
    // thread hit it first.
    std::vector<std::string> errors(files.size());
    const unsigned workers =
        std::max(1u, threads > 0 ? unsigned(threads) : std::max(1u, std::thread::hardware_concurrency()));
    {
        // The inner block ends after the joins, so no worker is running when the results are read.
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < workers; ++t)
            pool.emplace_back([&, t] {
                // Workers stride through the list: with 3 workers and 8 files, worker 0 takes 0,
                // 3, 6 and worker 2 takes 2, 5. No index is shared, so the slots need no lock.
                for (std::size_t i = t; i < files.size(); i += workers) {
                    auto image = engine::LoadPngFile(files[i], 3);
                    if (image) {
                        frames[i] = std::move(image.value());
                    } else {
                        errors[i] = image.error();
                    }
                }
            });
        for (auto& worker : pool) worker.join();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!errors[i].empty()) {
            std::fprintf(stderr, "vornika-gifenc: %s: %s\n", files[i].c_str(), errors[i].c_str());
            return 1;
        }
    }
    const auto decoded = std::chrono::steady_clock::now();

    engine::GifEncodeSettings settings;
    // The first frame sets the GIF's size; the empty-folder check above guarantees there is one.
    settings.width = frames.front().width;
    settings.height = frames.front().height;
    settings.frameDelay = 0.1f;
    settings.loopCount = 0;
    settings.quality = 100;
    settings.threads = threads;
    const std::size_t count = frames.size();
    if (auto status = engine::EncodeGifFile(frames, settings, out); !status) {
        std::fprintf(stderr, "vornika-gifenc: %s\n", status.error().c_str());
        return 1;
    }
    const auto encoded = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("%s: %zu frames, %dx%d; PNG decode %.0f ms, GIF encode %.0f ms\n", out.c_str(), count,
                settings.width, settings.height, ms(start, decoded), ms(decoded, encoded));
    return 0;
}
