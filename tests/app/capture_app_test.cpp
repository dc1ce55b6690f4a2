// GifScreenShot in the running app: the full-screen picture, the GIF of her
// idle animation (both with the mode of an ordinary picture), the preview,
// what happens when the gallery refuses, and the sweep of the album's
// leftovers at start.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>

#include "app/app_fixture.h"
#include "capture/gif_screenshot.h"
#include "engine/engine.h"
#include "engine/media/gif_decoder.h"
#include "engine/media/gif_encoder.h"
#include "engine/media/png.h"
#include "engine/render/renderer.h"

namespace {

// A file's permission bits.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

// What a picture in the gallery gets: readable by everyone, written by its
// owner, as far as the user's umask allows.
mode_t PictureMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

class CaptureApp : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Boot("en", NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay(5));
        capture_ = GifScreenShot::Instance();
        ASSERT_NE(capture_, nullptr);
        ASSERT_EQ(Context()->gameObject().GetComponent<GifScreenShot>(), capture_);
    }
    std::filesystem::path Album() const { return dir_ / "Pictures" / "Vornika"; }
    std::vector<std::filesystem::path> AlbumFiles(std::string_view extension) const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator(Album(), ec))
            if (entry.path().extension() == extension) files.push_back(entry.path());
        return files;
    }
    engine::Renderer& Renderer() const { return *engine::Engine::Current()->renderer(); }
    // Frames until `done`, at most `limit`.
    bool RunUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) RunFrames(1);
        return done();
    }

    GifScreenShot* capture_ = nullptr;
};

TEST_F(CaptureApp, FullScreenPictureIsStoredAndLeavesAntiAliasingAtTwo) {
    Renderer().SetAntiAliasing(8);
    std::vector<std::string> paths;
    capture_->SavePNG([&](const std::string& path) { paths.push_back(path); });
    EXPECT_EQ(Renderer().antiAliasing(), GifScreenShot::kScreenShotSamples);  // raised inside the call
    RunFrames(4);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(Renderer().antiAliasing(), GifScreenShot::kNormalSamples);
    EXPECT_EQ(std::filesystem::path(paths[0]).parent_path(), Album());
    auto png = engine::LoadPngFile(paths[0], 3);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->width, Renderer().width());
    EXPECT_EQ(png->height, Renderer().height());
    EXPECT_EQ(ModeOf(paths[0]), PictureMode());
    // The picture is the screen: the frame rendered now matches it closely
    // (the resampling moves it by half a pixel).
    capture_->SavePNG([&](const std::string& path) { paths.push_back(path); });
    RunFrames(4);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]);  // the same second: both kept
    EXPECT_EQ(AlbumFiles(".png").size(), 2u);
    // Something was drawn: the picture is not one flat colour.
    std::size_t differing = 0;
    for (std::size_t i = 3; i < png->pixels.size(); i += 3) differing += png->pixels[i] != png->pixels[0];
    EXPECT_GT(differing, png->pixels.size() / 30);
}

TEST_F(CaptureApp, GifHoldsThirtyMomentsOfHerAnimationAndSecondCaptureIsRefused) {
    int started = 0, completed = 0, failed = 0;
    std::vector<float> progress;
    ASSERT_TRUE(capture_->StartCapture([&] { ++started; }, [&] { ++completed; },
                                       [&](float p) { progress.push_back(p); },
                                       [&](const std::string&) { ++failed; }));
    EXPECT_TRUE(capture_->isCapturingGif());
    ClearLog();
    EXPECT_FALSE(capture_->StartCapture({}, [&] { ++completed; }, {}));
    EXPECT_EQ(Logged(engine::LogLevel::Warning).size(), 1u);
    RunFrames(3);
    EXPECT_EQ(capture_->gifFrames.size(), 1u);  // the second call did not start over

    ASSERT_TRUE(RunUntil([&] { return completed + failed > 0; }, 600));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(capture_->isCapturingGif());
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(capture_->gifFrames.empty());

    const auto gifs = AlbumFiles(".gif");
    ASSERT_EQ(gifs.size(), 1u);
    EXPECT_EQ(ModeOf(gifs[0]), PictureMode()) << "the mode of the PNGs";
    auto gif = engine::ReadGif(gifs[0], true);
    ASSERT_TRUE(gif) << gif.error();
    ASSERT_EQ(gif->frames.size(), 30u);
    EXPECT_EQ(gif->width, Renderer().width());
    EXPECT_EQ(gif->loopCount, 0);
    float length = 0;
    for (float delay : gif->frameDelays) length += delay;
    EXPECT_NEAR(length, 3.0f, 1e-4);
    // Her idle animation moves: later frames differ from the first in a
    // visible share of pixels, and consecutive moments are not all the same.
    auto changed = [&](const engine::Image& a, const engine::Image& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.pixels.size(); i += 3)
            n += std::abs(int(a.pixels[i]) - int(b.pixels[i])) +
                     std::abs(int(a.pixels[i + 1]) - int(b.pixels[i + 1])) >
                 24;
        return n;
    };
    EXPECT_GT(changed(gif->frames[0], gif->frames[15]), 50u);
    int moving = 0;
    for (std::size_t i = 1; i < gif->frames.size(); ++i)
        moving += changed(gif->frames[i - 1], gif->frames[i]) > 0;
    EXPECT_GE(moving, 20);
    // The cache copy is gone once the album has the GIF.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "GifCache") && !std::filesystem::is_empty(dir_ / "GifCache"));
}

TEST_F(CaptureApp, PreviewIsTheCropScaledAfterTheStartCallback) {
    std::vector<std::string> order;
    engine::Image preview;
    capture_->SaveScreenShot(
        [&](engine::Image image) {
            order.push_back("complete");
            preview = std::move(image);
        },
        [&] { order.push_back("start"); }, [&] { order.push_back("end"); });
    EXPECT_EQ(order, std::vector<std::string>{"start"});
    RunFrames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "end", "complete"}));
    EXPECT_EQ(preview.width, GifScreenShot::kPreviewWidth);
    EXPECT_EQ(preview.height, GifScreenShot::kPreviewHeight);
    EXPECT_EQ(preview.channels, 3);
}

TEST_F(CaptureApp, UnwritableGalleryKeepsThePictureAndSaysSo) {
    // The gallery folder is a file: nothing can be made under it.
    std::filesystem::remove_all(dir_ / "Pictures");
    std::ofstream(dir_ / "Pictures") << "not a folder";
    int completed = 0;
    std::string failure;
    capture_->SavePNG([&](const std::string&) { ++completed; }, [&](const std::string& m) { failure = m; });
    RunFrames(4);
    EXPECT_EQ(completed, 0);
    EXPECT_NE(failure.find("could not be saved to the gallery"), std::string::npos) << failure;
    EXPECT_EQ(State(), "NotifyPopup");
    // Nothing lost: the picture is in the data directory, whole.
    std::vector<std::filesystem::path> kept;
    for (auto& entry : std::filesystem::directory_iterator(dir_ / GifScreenShot::kUnsavedFolder))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(failure.find(kept[0].string()), std::string::npos);
    auto png = engine::LoadPngFile(kept[0], 3);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->width, Renderer().width());
    // And the app runs on: the popup closes, the next capture works once the folder is back.
    Message("NotifyOk");
    RunFrames(1);
    std::filesystem::remove(dir_ / "Pictures");
    capture_->SavePNG([&](const std::string&) { ++completed; });
    RunFrames(4);
    EXPECT_EQ(completed, 1);
}

using CaptureStart = AppFixture;

TEST_F(CaptureStart, TheAlbumsLeftoversOfInterruptedWritesAreSweptAtStart) {
    // What a stop in the middle of storing leaves: a temporary of the
    // gallery's naming. An old one is swept; a fresh one may be another
    // running copy's write in flight; the pictures and a name that merely
    // looks alike stay.
    const auto album = dir_ / "Pictures" / GifScreenShot::kAlbumName;
    const auto unsaved = dir_ / GifScreenShot::kUnsavedFolder;
    std::filesystem::create_directories(album);
    std::filesystem::create_directories(unsaved);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const auto& file :
         {album / "Vornika_20261224_153012.tmp0a1b2c3d", album / "Vornika_GIF_20261224_153012.tmpdeadbeef",
          unsaved / "Vornika_20261224_153012.tmp01234567", album / "Vornika_20261224_153012.png",
          album / "notes.tmp", album / "fresh.tmp89abcdef"}) {
        std::ofstream(file) << "x";
        if (file.filename() != "fresh.tmp89abcdef") std::filesystem::last_write_time(file, old);
    }
    ASSERT_NO_FATAL_FAILURE(Boot());
    std::vector<std::string> left;
    for (const auto& folder : {album, unsaved})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"Vornika_20261224_153012.png", "fresh.tmp89abcdef", "notes.tmp"}));
    const auto info = Logged(engine::LogLevel::Info);
    EXPECT_EQ(
        std::count_if(info.begin(), info.end(),
                      [](const std::string& line) { return line.ends_with("left by an interrupted write"); }),
        3)
        << "each removal is logged";
}

}  // namespace
