// The GIF encoder, read back with giflib: frames, delays, loop and colours.
#include "engine/media/gif_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/core/main_thread.h"
#include "engine/media/gif_decoder.h"
#include "support/temp_dir.h"

namespace {

// A soft gradient with a disc that moves across it: most of each frame is
// unchanged from the one before, as in the app's clips.
std::vector<engine::Image> MovingDisc(int count, int w, int h) {
    std::vector<engine::Image> frames;
    for (int f = 0; f < count; ++f) {
        engine::Image image(w, h, 3);
        const float cx = 10.0f + f * (w - 20.0f) / count, cy = h * 0.5f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = image.Pixel(x, y);
                p[0] = std::uint8_t(200 + 40 * x / w);
                p[1] = std::uint8_t(180 + 60 * y / h);
                p[2] = 230;
                if (std::hypot(x - cx, y - cy) < 8.0f) p[0] = 230, p[1] = 120, p[2] = 90;
            }
        frames.push_back(std::move(image));
    }
    return frames;
}

double Psnr(const engine::Image& a, const engine::Image& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - b.pixels[i];
        sum += d * d;
    }
    const double mse = sum / a.pixels.size();
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(GifEncoderTest, ThirtyFramesReadBackWithDelaysLoopAndColours) {
    test_support::TempDir dir;
    const auto frames = MovingDisc(30, 96, 64);
    std::vector<engine::Image> input = frames;
    engine::GifEncodeSettings settings;
    settings.width = 96;
    settings.height = 64;
    settings.threads = 3;  // batches that do not divide 30 evenly
    std::vector<float> progress;
    const auto file = dir / "clip.gif";
    auto status = engine::EncodeGifFile(input, settings, file, [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(input.empty());  // auto-clear released the frames

    auto gif = engine::ReadGif(file, true);
    ASSERT_TRUE(gif) << gif.error();
    EXPECT_EQ(gif->width, 96);
    EXPECT_EQ(gif->height, 64);
    EXPECT_EQ(gif->loopCount, 0);
    ASSERT_EQ(gif->frames.size(), 30u);
    for (float delay : gif->frameDelays) EXPECT_FLOAT_EQ(delay, 0.1f);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_GT(Psnr(gif->frames[i], frames[i]), 32.0) << "frame " << i;
        // The disc's centre is its own colour in every frame, where it is then.
        const int cx = int(10.0f + i * 76.0f / 30);
        const std::uint8_t* p = gif->frames[i].Pixel(cx, 32);
        EXPECT_NEAR(p[0], 230, 8);
        EXPECT_NEAR(p[1], 120, 8);
        EXPECT_NEAR(p[2], 90, 8);
    }
    ASSERT_EQ(progress.size(), 30u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_FALSE(std::filesystem::exists(dir / "clip.gif.part"));
}

TEST(GifEncoderTest, BackgroundJobReportsOnTheMainThreadOnce) {
    test_support::TempDir dir;
    engine::MainThread::Clear();
    int written = 0, failed = 0;
    float last = 0;
    std::string path;
    const int job = engine::GifEncoder::Encode(
        MovingDisc(5, 32, 32), {}, dir / "out" / "a.gif", [&](int id, float p) { last = p; },
        [&](int id, const std::string& p) {
            ++written;
            path = p;
        },
        [&](int, const std::string&) { ++failed; });
    EXPECT_GT(job, 0);
    EXPECT_EQ(engine::GifEncoder::RunningJobs(), 1);
    engine::GifEncoder::JoinAll();
    EXPECT_EQ(written, 0);  // nothing runs on the worker's side
    engine::MainThread::Drain();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_EQ(path, (dir / "out" / "a.gif").string());
    EXPECT_EQ(engine::GifEncoder::RunningJobs(), 0);

    // No frames, or a folder that is a file: the failure comes back, no file.
    std::ofstream(dir / "blocked") << "x";
    std::string message;
    engine::GifEncoder::Encode(
        MovingDisc(2, 8, 8), {}, dir / "blocked" / "b.gif", {}, [&](int, auto&) { ++written; },
        [&](int, const std::string& m) { message = m; });
    engine::GifEncoder::JoinAll();
    engine::MainThread::Drain();
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(message.empty());
    std::vector<engine::Image> none;
    EXPECT_FALSE(engine::EncodeGifFile(none, {}, dir / "c.gif"));
}

}  // namespace
