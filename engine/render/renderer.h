// Renderer: draws the frame; every GL call of a frame is its.
//
// The frame loop describes a frame as a RenderFrame (the cameras to draw,
// each with its target and clear colour, then the UI's draw list) and hands
// it to Submit, which draws it in one go, as SpriteBatch::Submit does a list:
//   per camera, in order   bind its target (the window or an off-screen
//                          RenderTarget), clear it with the camera's colour,
//                          run every scene pass, resolve an off-screen target
//   the window             cleared to defaultClearColor when no camera drew
//                          into it
//   the UI                 the overlay list over the window
// The frame is then finished: until Present it can be read (ReadFrame), and
// ServeCaptures, at the end of the frame, answers the captures asked for it.
// Present shows it and keeps the driver at most kMaxFramesInFlight shown
// frames behind (FrameFences): frames never queue without bound, with or
// without a display to pace them.
// Which cameras and which UI make a frame is the frame loop's business; the
// renderer sees them only as CameraDraw and DrawList.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"
#include "engine/render/camera_view.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_fences.h"

namespace engine {

class RenderTarget;
class ScenePass;
class SpriteBatch;
class Window;

// One camera's share of a frame.
struct CameraDraw {
    CameraView view;  // width and height are set by Submit from the target
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    RenderTarget* target = nullptr;  // nullptr: the window
};

// Everything a frame draws, in the order it is drawn.
struct RenderFrame {
    std::vector<CameraDraw> cameras;
    DrawList overlay;  // the UI, in window pixels, over every camera

    void Clear() {
        cameras.clear();
        overlay.Clear();
    }
};

class Renderer {
public:
    // The window's GL context must be current. The window outlives the renderer.
    static Result<std::unique_ptr<Renderer>> Create(Window& window);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Passes run in the order added, for every camera. The renderer does not
    // own them; remove a pass before it dies.
    void AddScenePass(ScenePass* pass);
    void RemoveScenePass(ScenePass* pass);

    // The window's drawable size now: what a window camera's view is made for.
    glm::ivec2 WindowSize() const;

    // Draws the frame and finishes it (readable until Present).
    void Submit(const RenderFrame& frame);
    // Shows the finished frame; it can no longer be read. Waits while more
    // than kMaxFramesInFlight shown frames are still being drawn.
    void Present();
    // Blocks until every frame shown so far is drawn: what a timed batch of
    // frames ends with, so that it times drawn frames and not queued ones.
    void WaitForDrawnFrames() { fences_.WaitForAll(); }
    static constexpr int kMaxFramesInFlight = 2;

    // A rectangle of the finished frame on the window, origin bottom-left as
    // GL counts; rows top-down in the answer. Valid from Submit until
    // Present; outside that, or outside the frame, it logs and answers an
    // empty image.
    Image ReadFrame(int x, int y, int width, int height, int channels = 3) const;
    Image ReadWholeFrame(int channels = 3) const { return ReadFrame(0, 0, width_, height_, channels); }
    bool isFrameFinished() const { return state_ == State::Finished; }

    // Asks for the whole window (RGB) of the next finished frame: the frame
    // loop serves it at the end of that frame, before the end-of-frame
    // routines run. An empty image means the frame could not be read.
    // Requests still waiting when the renderer ends are dropped.
    void RequestCapture(std::function<void(Image)> onCaptured);
    void ServeCaptures();
    bool hasPendingCaptures() const { return !captures_.empty(); }

    // The anti-aliasing of the window's frame: samples per pixel (0 or 1:
    // none). When the window itself has fewer samples, window cameras are
    // drawn into a multisampled target of the window's size and copied onto
    // the window before the UI. Takes effect from the next Submit.
    void SetAntiAliasing(int samples) { antiAliasing_ = samples < 0 ? 0 : samples; }
    int antiAliasing() const { return antiAliasing_; }

    // Draws one camera into its off-screen target now, outside Submit (an
    // end-of-frame capture); the finished frame on the window stays readable.
    // A camera without a target is refused with a log line.
    void RenderCameraOnce(const CameraDraw& camera);

    // The window's drawable size in the last submitted frame.
    int width() const { return width_; }
    int height() const { return height_; }
    Window& window() const { return *window_; }
    SpriteBatch& spriteBatch() const { return *batch_; }

    glm::vec4 defaultClearColor{0.96f, 0.92f, 0.97f, 1.0f};

private:
    enum class State { Idle, Finished };
    explicit Renderer(Window& window);
    void DrawCamera(const CameraDraw& camera, bool& windowDrawn);
    void PrepareWindowTarget();

    Window* window_;
    std::unique_ptr<SpriteBatch> batch_;
    std::vector<ScenePass*> passes_;
    std::vector<std::function<void(Image)>> captures_;
    std::unique_ptr<RenderTarget> windowTarget_;  // the anti-aliased window cameras
    FrameFences fences_{kMaxFramesInFlight};
    int antiAliasing_ = 0;
    State state_ = State::Idle;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
