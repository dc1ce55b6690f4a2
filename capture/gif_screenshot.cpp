/*
 * Takes pictures of the running scene in three ways: a full-screen PNG, a GIF made from a series
 * of frames, and a cropped preview handed straight to the caller. Each runs as a routine that
 * waits for the end of a frame before it takes pixels. The PNG and the GIF go to the gallery
 * album, and KeepUnsaved writes them to a folder of the application's own data when the gallery
 * refuses them. A GIF capture keeps its state in members, so one runs at a time, and its encoder
 * callbacks check a shared alive flag before they touch the component.
 */
#include "capture/gif_screenshot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/engine.h"
#include "engine/media/gif_encoder.h"
#include "engine/media/png.h"
#include "engine/platform/file_util.h"
#include "engine/platform/gallery.h"
#include "engine/platform/platform.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/scene/camera.h"

namespace {

// The component that woke last; one that goes away clears it only if it still points to itself, so
// a newer one stays registered.
GifScreenShot* instance = nullptr;

engine::Renderer* CurrentRenderer() {
    auto* current = engine::Engine::Current();
    return current ? current->renderer() : nullptr;
}

void SetAntiAliasing(int samples) {
    if (auto* renderer = CurrentRenderer()) renderer->SetAntiAliasing(samples);
}

// Asks the platform for its gallery root at each call, so a platform must be set; Awake checks
// HasCurrent before it comes here.
engine::Gallery TheGallery() {
    return engine::Gallery(engine::Platform::Current().GalleryRoot());
}

}  // namespace

// The flag lives in shared memory so that encoder callbacks can hold a weak reference to it and
// learn that the component is gone without reading the component.
GifScreenShot::GifScreenShot() : alive_(std::make_shared<bool>(true)) {}

GifScreenShot::~GifScreenShot() {
    *alive_ = false;
    if (instance == this) instance = nullptr;
}

GifScreenShot* GifScreenShot::Instance() {
    return instance;
}

void GifScreenShot::Awake() {
    instance = this;
    // A stop in the middle of storing a picture leaves a temporary file
    // where the user looks at pictures: swept at start, as in the data
    // directory (which the platform sweeps itself).
    if (engine::Platform::HasCurrent()) {
        TheGallery().RemoveStaleTemporaryFiles(kAlbumName);
        // This is the folder KeepUnsaved writes to, so a write cut short there is swept as well.
        engine::RemoveStaleTemporaryFiles(engine::Platform::Current().PersistentDataPath() / kUnsavedFolder);
    }
}

void GifScreenShot::OnDestroy() {
    *alive_ = false;
    if (instance == this) instance = nullptr;
}

// ---- the preview's rectangle and the resampling ----------------------------------------

GifScreenShot::PreviewRect GifScreenShot::PreviewCrop(std::int32_t W, std::int32_t H) {
    // A screen without area gives the rectangle as PreviewRect initialises it.
    PreviewRect rect;
    if (W <= 0 || H <= 0) return rect;
    const std::int32_t cw = std::int32_t(std::trunc(kCropWidthShare * float(W)));
    const std::int32_t ch = std::int32_t(std::trunc(float(cw) * kCropHeightToWidth));
    // W / 2 is an integer division, then half the crop width is taken off: a W of 1081 and a cw of
    // 400 give 540 - 200 = 340.
    const std::int32_t x = std::int32_t(std::trunc(float(W / 2) - 0.5f * float(cw)));
    // Centred first, then raised by a share of the crop's own height; y counts from the bottom of
    // the screen.
    std::int32_t y = std::int32_t(std::trunc(float(H / 2) - 0.5f * float(ch))) +
                     std::int32_t(std::trunc(kCropUpShift * float(ch)));
    // A screen wider than about five thirds of its height puts the crop's
    // start below the bottom edge: start at the edge instead.
    if (y < 0) y = 0;
    rect.x = x;
    rect.y = y;
    rect.width = x + cw > W ? W - x : cw;
    // Cuts off what would pass the top edge, so the read stays inside the frame: with H 1920, y
    // 700 and ch 1400 the height becomes 1220.
    rect.height = y + ch > H ? H - y : ch;
    return rect;
}

engine::Image GifScreenShot::ScaleTexture(const engine::Image& source, std::int32_t targetWidth,
                                          std::int32_t targetHeight) {
    // The size check protects the raw pointer walks below, which trust width, height and channels
    // to describe the buffer.
    if (source.empty() || targetWidth <= 0 || targetHeight <= 0 ||
        source.pixels.size() != std::size_t(source.width) * source.height * source.channels) {
        engine::Log::Error("ScaleTexture: no picture to scale");
        return {};
    }
    const int srcW = source.width, srcH = source.height, channels = source.channels;
    engine::Image result(targetWidth, targetHeight, channels);
    // Works out to 1 / targetWidth, so output column x samples at u = x / targetWidth, the pixel's
    // left edge and not its centre. Even at equal sizes the result is therefore a blend: column 3
    // lands on texel 2.5, halfway between columns 2 and 3.
    const float uScale = (1.0f / float(srcW)) * (float(srcW) / float(targetWidth));
    const float vScale = (1.0f / float(srcH)) * (float(srcH) / float(targetHeight));
    // Texel coordinates of each column, once: u is the same for every row.
    struct Tap {
        int i0, i1;
        float f;
    };
    auto taps = [](float position, int size) {
        const float texel = position * float(size) - 0.5f;
        // floor, not a cast, because the first position is negative: -0.5 gives base -1 and a
        // fraction of 0.5, where a cast would give 0 and a negative fraction. Both indices then
        // clamp to 0, which repeats the edge pixel.
        const float base = std::floor(texel);
        const int i0 = int(base);
        return Tap{std::clamp(i0, 0, size - 1), std::clamp(i0 + 1, 0, size - 1), texel - base};
    };
    std::vector<Tap> columns(static_cast<std::size_t>(targetWidth));
    for (int x = 0; x < targetWidth; ++x) columns[x] = taps(uScale * float(x), srcW);
    // Rows count from the bottom (v = 0 is the source's bottom edge); the
    // image's rows are stored top-down.
    for (int y = 0; y < targetHeight; ++y) {
        const Tap row = taps(vScale * float(y), srcH);
        const std::uint8_t* r0 = source.Pixel(0, srcH - 1 - row.i0);
        const std::uint8_t* r1 = source.Pixel(0, srcH - 1 - row.i1);
        std::uint8_t* out = result.Pixel(0, targetHeight - 1 - y);
        for (int x = 0; x < targetWidth; ++x) {
            const Tap& col = columns[x];
            const std::uint8_t* p00 = r0 + col.i0 * channels;
            const std::uint8_t* p10 = r0 + col.i1 * channels;
            const std::uint8_t* p01 = r1 + col.i0 * channels;
            const std::uint8_t* p11 = r1 + col.i1 * channels;
            for (int c = 0; c < channels; ++c) {
                // Blends along the row in the lower and the upper source row, then between the
                // two: 100 and 200 with a fraction of 0.5 give 150.
                const float bottom = float(p00[c]) + (float(p10[c]) - float(p00[c])) * col.f;
                const float top = float(p01[c]) + (float(p11[c]) - float(p01[c])) * col.f;
                const float value = bottom + (top - bottom) * row.f;
                // lround returns long and std::clamp takes one type for its three arguments, hence
                // the long bounds.
                out[x * channels + c] = std::uint8_t(std::clamp(std::lround(value), 0l, 255l));
            }
        }
    }
    return result;
}

void GifScreenShot::OnCompleteScreenShot(engine::Image frame) {
    // Frames are appended in the order they are taken, which is the order the encoder receives
    // them in.
    gifFrames.push_back(std::move(frame));
    engine::Log::Debug("OnComplete Took ScreenShot ");
}

// ---- storing, and keeping what the gallery refused ---------------------------------------

void GifScreenShot::Notify(const std::string& message) {
    // The popup hook takes the place of the platform's dialog; with neither, the message is
    // dropped.
    if (noticePopup) {
        noticePopup(message);
        return;
    }
    if (engine::Platform::HasCurrent())
        engine::Platform::Current().ShowDialog("Notice", message, {"OK"}, [](const std::string&) {});
}

// Shows the notice itself and returns the same text, so callers pass it on to onFailed without
// calling Notify again.
std::string GifScreenShot::KeepUnsaved(std::span<const std::uint8_t> bytes, std::string_view extension,
                                       const std::string& reason) {
    engine::Log::Error(fmt::format("the gallery cannot store the picture: {}", reason));
    const auto folder = engine::Platform::Current().PersistentDataPath() / kUnsavedFolder;
    const std::string stem = extension == kGifExtension ? engine::Gallery::MakeNewGifFileName()
                                                        : engine::Gallery::MakeNewPictureFileName();
    auto kept = engine::WriteNewFile(folder, stem, extension, bytes);
    std::string message;
    if (kept) {
        message = fmt::format("The picture could not be saved to the gallery ({}). It was kept in {}.",
                              reason, kept.value().string());
        engine::Log::Info(fmt::format("picture kept at {}", kept.value().string()));
    } else {
        engine::Log::Error(fmt::format("the picture cannot be kept either: {}", kept.error()));
        message = fmt::format("The picture could not be saved ({}).", reason);
    }
    Notify(message);
    return message;
}

// ---- the full-screen picture ---------------------------------------------------------------

void GifScreenShot::SavePNG(PathCallback onComplete, FailCallback onFailed) {
    StartRoutine(_TakeScreenshot(std::move(onComplete), std::move(onFailed)));
}

engine::Routine GifScreenShot::_TakeScreenshot(PathCallback onComplete, FailCallback onFailed) {
    // The sample count is raised before the waits. The first may only end a frame already under
    // way; by the second, a whole frame has passed since the change.
    SetAntiAliasing(kScreenShotSamples);
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
    engine::Renderer* renderer = CurrentRenderer();
    engine::Image screen = renderer ? renderer->ReadWholeFrame(3) : engine::Image{};
    engine::Image picture =
        screen.empty() ? engine::Image{} : ScaleTexture(screen, screen.width, screen.height);
    // Lets go of the raw frame before encoding, so the scaled copy alone is held from here on.
    screen = {};
    // Put back before the first exit below, so none of the failure paths has to do it.
    SetAntiAliasing(kNormalSamples);
    if (picture.empty()) {
        engine::Log::Error("SavePNG: the screen could not be read");
        const std::string message = "The picture could not be taken.";
        Notify(message);
        if (onFailed) onFailed(message);
        co_return;
    }
    auto encoded = engine::EncodePng(picture);
    if (!encoded) {
        engine::Log::Error(fmt::format("SavePNG: {}", encoded.error()));
        if (onFailed) onFailed(encoded.error());
        co_return;
    }
    auto stored = TheGallery().StoreBytes(encoded.value(), kAlbumName,
                                          engine::Gallery::MakeNewPictureFileName(), ".png");
    if (!stored) {
        const std::string message = KeepUnsaved(encoded.value(), ".png", stored.error());
        if (onFailed) onFailed(message);
        co_return;
    }
    if (onComplete) onComplete(stored.value().string());
}

// ---- the GIF ---------------------------------------------------------------------------------

bool GifScreenShot::StartCapture(Callback onStartRecording, Callback onCompleteSave,
                                 ProgressCallback onProgressRecording, FailCallback onFailed) {
    // Set from here until the encoder reports completion or an error, or until the routine's
    // `fail` runs. A refused call runs none of its callbacks.
    if (gifBusy_) {
        engine::Log::Warning("StartCapture refused: a GIF capture is already running");
        return false;
    }
    gifBusy_ = true;
    gifFrames.clear();
    StartRoutine(_TakeScreenshots(
        kGifLength, kGifFrameCount, [this](engine::Image frame) { OnCompleteScreenShot(std::move(frame)); },
        std::move(onStartRecording), std::move(onCompleteSave), std::move(onProgressRecording),
        std::move(onFailed)));
    return true;
}

engine::Routine GifScreenShot::_TakeScreenshots(float length, std::int32_t frameCount,
                                                std::function<void(engine::Image)> onFrame,
                                                Callback onStartRecording, Callback onCompleteSave,
                                                ProgressCallback onProgressRecording, FailCallback onFailed) {
    // Resets the whole capture state before it calls out, so onFailed may start a new capture at
    // once. It copies onFailed because the encoder callbacks further down need it too.
    auto fail = [this, onFailed](const std::string& message) {
        engine::Log::Error(fmt::format("StartCapture: {}", message));
        gifTarget_.reset();
        gifFrames.clear();
        gifBusy_ = false;
        const std::string shown = "The GIF could not be made.";
        if (onFailed) onFailed(shown);
        Notify(shown);
    };
    engine::Renderer* renderer = CurrentRenderer();
    if (!renderer) {
        fail("nothing is rendered");
        co_return;
    }
    // Read once: the target, each frame and the encoder settings share this size, even if the
    // window changes during the capture.
    const glm::ivec2 size = renderer->WindowSize();
    const int W = size.x, H = size.y;
    // Serves both as the pause between shots and as the GIF's frame delay, so playback runs at
    // about the recorded speed: a length of 3 over 15 frames gives 0.2 seconds. frameCount must
    // not be zero.
    const float interval = length / float(frameCount);
    std::int32_t count = 0;
    auto created = engine::RenderTarget::Create(W, H, 4);
    if (!created) {
        fail(created.error());
        co_return;
    }
    gifTarget_ = std::shared_ptr<engine::RenderTarget>(std::move(created.value()));

    while (count < frameCount) {
        co_await engine::EndOfFrame{};
        // Looked up again after each wait, since the renderer or the main camera may have changed
        // or gone in the meantime.
        renderer = CurrentRenderer();
        engine::Camera* camera = engine::Camera::Main();
        if (!renderer || !camera) {
            fail("there is no main camera to record");
            co_return;
        }
        // The camera's own target is swapped for this one draw and put back with no co_await in
        // between, so no other routine sees the camera pointing at the GIF target.
        auto previousTarget = camera->target;
        camera->target = gifTarget_;
        engine::CameraDraw draw;
        draw.view = camera->View(W, H);
        draw.clearColor = camera->clearColor;
        draw.target = gifTarget_.get();
        renderer->RenderCameraOnce(draw);
        onFrame(gifTarget_->ReadPixels(0, 0, W, H, 3));
        camera->target = previousTarget;
        gifTarget_->Discard();
        ++count;
        // The pause follows the last frame too, and the next shot still waits for a frame's end,
        // so the real spacing is a little over `interval`.
        co_await engine::Seconds{interval};
    }
    gifTarget_.reset();

    // Runs when all frames have been taken, just before encoding starts.
    if (onStartRecording) onStartRecording();

    engine::GifEncodeSettings settings;
    settings.width = W;
    settings.height = H;
    settings.frameDelay = interval;
    settings.loopCount = kGifLoopCount;
    settings.quality = kGifQuality;
    settings.resizeMode = engine::GifResizeMode::KeepAspectRatio;
    settings.autoClear = true;
    // A working file: the finished GIF is read back from here, stored in the gallery under a fresh
    // name, and this copy is removed.
    const auto file = engine::Platform::Current().PersistentDataPath() / "GifCache" /
                      (engine::Gallery::MakeNewGifFileName() + kGifExtension);
    std::weak_ptr<bool> alive = alive_;
    gifJob_ = engine::GifEncoder::Encode(
        std::move(gifFrames), settings, file,
        [alive, onProgressRecording](int job, float p) {
            // Expired covers a component already freed; a false value covers one that had
            // OnDestroy but still exists. `this` may be used only after this test.
            if (alive.expired() || !*alive.lock()) return;
            engine::Log::Debug(fmt::format("File save progress : {}", p));
            if (onProgressRecording) onProgressRecording(p);
        },
        [this, alive, onCompleteSave, onFailed](int job, const std::string& path) {
            engine::Log::Debug("OnFile Saved : " + path);
            if (alive.expired() || !*alive.lock()) return;
            // Cleared before the callbacks run, so onCompleteSave or onFailed can start the next
            // capture.
            gifBusy_ = false;
            auto bytes = engine::ReadFileBytes(path);
            if (!bytes) {
                engine::Log::Error(
                    fmt::format("StartCapture: the written GIF cannot be read: {}", bytes.error()));
                const std::string shown = "The GIF could not be made.";
                if (onFailed) onFailed(shown);
                Notify(shown);
                return;
            }
            auto stored = TheGallery().StoreBytes(bytes.value(), kAlbumName,
                                                  engine::Gallery::MakeNewGifFileName(), kGifExtension);
            // With an error code, remove does not throw; a working file that cannot be deleted
            // leaves the outcome of the capture as it is.
            std::error_code ec;
            if (!stored) {
                const std::string message = KeepUnsaved(bytes.value(), kGifExtension, stored.error());
                std::filesystem::remove(path, ec);
                if (onFailed) onFailed(message);
                return;
            }
            std::filesystem::remove(path, ec);
            engine::Log::Info(fmt::format("GIF stored at {}", stored.value().string()));
            if (onCompleteSave) onCompleteSave();
        },
        [this, alive, onFailed](int job, const std::string& message) {
            if (alive.expired() || !*alive.lock()) return;
            engine::Log::Error(fmt::format("StartCapture: {}", message));
            gifBusy_ = false;
            const std::string shown = "The GIF could not be made.";
            if (onFailed) onFailed(shown);
            Notify(shown);
        });
    // A moved-from vector has no guaranteed content; clearing it gives a known empty state.
    gifFrames.clear();
}

// ---- the save-slot preview ----------------------------------------------------------------------

void GifScreenShot::SaveScreenShot(PreviewCallback onCompleteSave, Callback onStartScreen,
                                   Callback onEndScreen) {
    // Called before the routine waits for the frame's end, so the caller can change what is on
    // screen before the picture is read.
    if (onStartScreen) onStartScreen();
    StartRoutine(_TakeScreenshotForSave(std::move(onCompleteSave), std::move(onEndScreen)));
}

engine::Routine GifScreenShot::_TakeScreenshotForSave(PreviewCallback onCompleteSave, Callback onEndScreen) {
    co_await engine::EndOfFrame{};
    // Stays empty when there is no renderer or the read fails. The callback is still called with
    // it, so the receiver has to test for an empty image.
    engine::Image preview;
    if (engine::Renderer* renderer = CurrentRenderer()) {
        const PreviewRect rect = PreviewCrop(renderer->width(), renderer->height());
        engine::Image crop = renderer->ReadFrame(rect.x, rect.y, rect.width, rect.height, 3);
        if (!crop.empty()) preview = ScaleTexture(crop, kPreviewWidth, kPreviewHeight);
    }
    if (preview.empty()) engine::Log::Error("SaveScreenShot: the screen could not be read");
    // Runs after the pixels are read and before the preview is handed over, on success and failure
    // alike, so whatever onStartScreen changed can be undone here.
    if (onEndScreen) onEndScreen();
    if (onCompleteSave) onCompleteSave(std::move(preview));
}
