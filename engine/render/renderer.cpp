/*
 * Draws a described frame in one Submit and tracks whether it can still be read. Submit fixes the
 * frame's size, readies the multisampled window target if one is needed, draws the cameras, copies
 * that target to the window and lays the UI on top. That leaves the state Finished, which
 * ReadFrame and ServeCaptures require and Present ends. Scene passes are borrowed pointers, while
 * the sprite batch and window target are owned.
 */
#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/render_target.h"
#include "engine/render/scene_pass.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/window.h"

namespace engine {
namespace {

// What a pass may have left behind must not stop the clear: the clear obeys
// the scissor box and the write masks.
void Clear(const glm::vec4& color) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

Renderer::Renderer(Window& window) : window_(&window) {}

Renderer::~Renderer() = default;

Result<std::unique_ptr<Renderer>> Renderer::Create(Window& window) {
    auto batch = SpriteBatch::Create();
    if (!batch) return Error{fmt::format("the sprite renderer cannot start: {}", batch.error())};
    std::unique_ptr<Renderer> renderer(new Renderer(window));
    renderer->batch_ = std::move(batch.value());
    return renderer;
}

void Renderer::AddScenePass(ScenePass* pass) {
    // Null and repeated passes are ignored, so a pass cannot draw twice for one camera.
    if (pass && std::find(passes_.begin(), passes_.end(), pass) == passes_.end()) passes_.push_back(pass);
}

void Renderer::RemoveScenePass(ScenePass* pass) {
    std::erase(passes_, pass);
}

glm::ivec2 Renderer::WindowSize() const {
    return {window_->drawableWidth(), window_->drawableHeight()};
}

// Sets windowDrawn when the camera draws to the window and otherwise leaves it alone, so one flag
// can gather the answer over a whole frame.
void Renderer::DrawCamera(const CameraDraw& camera, bool& windowDrawn) {
    CameraView view = camera.view;
    if (camera.target) {
        camera.target->Bind();
        view.width = camera.target->width();
        view.height = camera.target->height();
    } else if (windowTarget_) {
        windowTarget_->Bind();
        view.width = width_;
        view.height = height_;
        windowDrawn = true;
    } else {
        RenderTarget::BindDefault(width_, height_);
        view.width = width_;
        view.height = height_;
        windowDrawn = true;
    }
    Clear(camera.clearColor);
    // A pass may add or remove passes while it draws; this camera runs the list it began with.
    const std::vector<ScenePass*> passes = passes_;
    for (ScenePass* pass : passes) pass->Draw(view);
    // The shared window target is not resolved here, since further cameras may still draw into it;
    // BlitToWindow does it once after the last.
    if (camera.target) camera.target->Resolve();
}

void Renderer::Submit(const RenderFrame& frame) {
    // Sampled once, so the cameras, the UI and later reads of this frame agree on its size even if
    // the window changes meanwhile.
    width_ = window_->drawableWidth();
    height_ = window_->drawableHeight();
    bool windowDrawn = false;
    PrepareWindowTarget();
    for (const CameraDraw& camera : frame.cameras) DrawCamera(camera, windowDrawn);
    // When no camera drew to the window, the target holds nothing from this frame and must not be
    // copied.
    if (windowTarget_ && windowDrawn) {
        windowTarget_->BlitToWindow();
        windowTarget_->Discard();
    }
    // Needed on every path: the last camera may have left an off-screen target bound, and the UI
    // must land on the window.
    RenderTarget::BindDefault(width_, height_);
    if (!windowDrawn) Clear(defaultClearColor);
    batch_->Submit(frame.overlay, width_, height_);
    // Reads of the finished frame come from the window's framebuffer, which stays bound.
    state_ = State::Finished;
}

void Renderer::PrepareWindowTarget() {
    // With 4 samples asked for, a window with 1 gets a separate target, while a window with 4 is
    // drawn to directly. A window of zero size gets none.
    const bool wanted = antiAliasing_ > 1 && window_->samples() < antiAliasing_ && width_ > 0 && height_ > 0;
    if (!wanted) {
        windowTarget_.reset();
        return;
    }
    if (windowTarget_ && windowTarget_->width() == width_ && windowTarget_->height() == height_ &&
        windowTarget_->samples() == antiAliasing_)
        return;
    auto target = RenderTarget::Create(width_, height_, antiAliasing_);
    if (!target) {
        Log::Error(fmt::format("anti-aliasing {}x is not available: {}", antiAliasing_, target.error()));
        windowTarget_.reset();
        // Turning the setting off keeps a failed creation from being retried and logged every
        // frame; SetAntiAliasing can ask again.
        antiAliasing_ = 0;
        return;
    }
    windowTarget_ = std::move(target.value());
}

void Renderer::RenderCameraOnce(const CameraDraw& camera) {
    if (!camera.target) {
        Log::Error("a camera is rendered once without a target to draw into");
        return;
    }
    bool windowDrawn = false;
    DrawCamera(camera, windowDrawn);
    // The finished frame is read from the window's framebuffer: bind it again.
    RenderTarget::BindDefault(width_, height_);
}

void Renderer::Present() {
    window_->Present();
    fences_.FrameShown();
    state_ = State::Idle;
}

Image Renderer::ReadFrame(int x, int y, int width, int height, int channels) const {
    if (state_ != State::Finished) {
        Log::Error("the frame is read outside the end of a frame: read it from an end-of-frame routine");
        return Image{};
    }
    // The far edge may touch the frame's: in a frame 1920 wide, x = 1900 with width 20 passes and
    // width 21 is refused.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ || y + height > height_) {
        Log::Error(fmt::format("frame read {}x{} at {},{} lies outside the {}x{} frame", width, height, x, y,
                               width_, height_));
        return Image{};
    }
    // ReadPixels reads whatever framebuffer is bound, so the window's is bound first.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadPixels(x, y, width, height, channels);
}

void Renderer::RequestCapture(std::function<void(Image)> onCaptured) {
    if (onCaptured) captures_.push_back(std::move(onCaptured));
}

void Renderer::ServeCaptures() {
    if (captures_.empty() || state_ != State::Finished) return;
    // The list is emptied before any callback runs, so a callback may request another capture;
    // that one waits for a later call.
    auto captures = std::move(captures_);
    captures_.clear();
    // One read serves every request, and if it fails each callback still runs, with an empty
    // image.
    const Image frame = ReadWholeFrame(3);
    for (auto& capture : captures) capture(frame);
}

}  // namespace engine
