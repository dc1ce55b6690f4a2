// GifScreenShot: every picture the app makes. A component on the
// controller's host object (scene type "GifScreenShot"), beside GameContext
// and SaveData; screens reach it on that host:
//
//   GameContext::Instance()->gameObject().GetComponent<GifScreenShot>()
//   (or GifScreenShot::Instance(), set while the component lives)
//
// Three captures, each a routine on the main thread that reports through
// callbacks:
//   SavePNG         the whole screen at 4x anti-aliasing, stored as a PNG in
//                   the gallery album "Vornika"; the caller gets its path
//   StartCapture    30 frames of the main camera over 3 s, encoded to a GIF
//                   in the background and copied into the album
//   SaveScreenShot  a centred portrait crop of the screen scaled to 210 x 300,
//                   handed to the caller (the save slots' previews)
//
// When the gallery cannot take a file (an unwritable folder, a full disk)
// the picture is not lost: it is kept under the data directory's
// "Unsaved Pictures" folder, a notice popup says where, and the capture's
// onFailed callback (when given) runs instead of the completion callback.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/media/image.h"
#include "engine/scene/component.h"

namespace engine {
class RenderTarget;
}

class GifScreenShot : public engine::Component {
public:
    // ---- fixed values ----------------------------------------------------------
    static constexpr float kGifLength = 3.0f;
    static constexpr std::int32_t kGifFrameCount = 30;
    static constexpr std::int32_t kGifLoopCount = 0;  // repeat forever
    static constexpr std::int32_t kGifQuality = 100;
    static constexpr std::int32_t kScreenShotSamples = 4;  // anti-aliasing during SavePNG
    static constexpr std::int32_t kNormalSamples = 2;      // and after it
    static constexpr std::int32_t kGalleryQuality = 90;
    static constexpr float kCropWidthShare = 0.7f;
    static constexpr float kCropHeightToWidth = 1.4285f;
    static constexpr float kCropUpShift = 0.2f;
    static constexpr std::int32_t kPreviewWidth = 210;
    static constexpr std::int32_t kPreviewHeight = 300;
    static constexpr const char* kAlbumName = "Vornika";
    static constexpr const char* kGifExtension = ".gif";
    static constexpr const char* kUnsavedFolder = "Unsaved Pictures";

    using PathCallback = std::function<void(const std::string&)>;
    using Callback = std::function<void()>;
    using ProgressCallback = std::function<void(float)>;
    using PreviewCallback = std::function<void(engine::Image)>;
    // Why a capture could not be stored (the text the notice popup shows).
    using FailCallback = std::function<void(const std::string&)>;

    GifScreenShot();
    ~GifScreenShot() override;

    // The live component, or nullptr.
    static GifScreenShot* Instance();

    // ---- captures ----------------------------------------------------------------
    // The full-screen picture: onComplete runs once with the stored file's path.
    void SavePNG(PathCallback onComplete, FailCallback onFailed = {});

    // The GIF. onStartRecording (may be empty) runs when the last frame is taken
    // and encoding begins; onProgressRecording on each progress report (0..1);
    // onCompleteSave once, after the GIF is in the gallery. A second capture asked
    // for while one runs is refused with a log line: the answer is false and none
    // of its callbacks run.
    bool StartCapture(Callback onStartRecording, Callback onCompleteSave,
                      ProgressCallback onProgressRecording, FailCallback onFailed = {});
    // From StartCapture until the GIF's completion (or failure).
    bool isCapturingGif() const { return gifBusy_; }

    // The save-slot preview. onStartScreen runs before this returns; onEndScreen
    // then onCompleteSave (with the 210 x 300 RGB preview, owned by the receiver)
    // after the capture. If the frame cannot be read, onEndScreen still runs and
    // onCompleteSave gets an empty image.
    void SaveScreenShot(PreviewCallback onCompleteSave, Callback onStartScreen, Callback onEndScreen);

    // ---- pictures ------------------------------------------------------------------
    // A new picture of the target size in the source's format: bilinear samples at
    // u = (1/srcW)(srcW/tw)x, v = (1/srcH)(srcH/th)y, texel centres at half texels,
    // clamped at the far edges.
    static engine::Image ScaleTexture(const engine::Image& source, std::int32_t targetWidth,
                                      std::int32_t targetHeight);
    // Appends a frame to gifFrames.
    void OnCompleteScreenShot(engine::Image frame);

    // The preview's screen rectangle (origin bottom-left) for a W x H screen. On
    // screens so wide that the crop would start below the bottom edge it is
    // shifted up to the edge and shortened to stay on the screen.
    struct PreviewRect {
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const PreviewRect&) const = default;
    };
    static PreviewRect PreviewCrop(std::int32_t screenWidth, std::int32_t screenHeight);

    // The captured GIF frames (24-bit RGB, screen size), emptied at the start of
    // each GIF capture and handed to the encoder when all are taken.
    std::vector<engine::Image> gifFrames;

    // Shows the notice when a picture cannot be stored; the controller sets it
    // to its notice popup. Unset: a native alert.
    std::function<void(const std::string&)> noticePopup;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine _TakeScreenshot(PathCallback onComplete, FailCallback onFailed);
    engine::Routine _TakeScreenshots(float length, std::int32_t frameCount,
                                     std::function<void(engine::Image)> onFrame, Callback onStartRecording,
                                     Callback onCompleteSave, ProgressCallback onProgressRecording,
                                     FailCallback onFailed);
    engine::Routine _TakeScreenshotForSave(PreviewCallback onCompleteSave, Callback onEndScreen);

    // Keeps bytes that the gallery refused under the data directory and tells
    // the user; answers the text shown.
    std::string KeepUnsaved(std::span<const std::uint8_t> bytes, std::string_view extension,
                            const std::string& reason);
    void Notify(const std::string& message);

    bool gifBusy_ = false;
    std::int32_t gifJob_ = 0;
    std::shared_ptr<engine::RenderTarget> gifTarget_;
    std::shared_ptr<bool> alive_;
};
