// Renderer: draws the frame and owns every GL call of it.
//
// A frame, as the frame loop's render phase runs it:
//   BeginFrame()                    the window's size for this frame
//   DrawCamera(camera) ...          per camera: bind its target (the window or
//                                   an off-screen RenderTarget), clear it with
//                                   the camera's colour, run every scene pass
//   DrawOverlay(drawList)           the UI canvases over the window
//   EndFrame()                      the frame is finished: captures read it
//   ServeCaptures()                 answers the captures requested for it
//   Present()                       shows it (the frame can no longer be read)
// A frame in which no camera draws into the window clears the window to
// defaultClearColor. Which cameras and which UI are the loop's business: the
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

namespace engine {

class RenderTarget;
class ScenePass;
class SpriteBatch;
class Window;

// One camera's share of a frame.
struct CameraDraw {
    CameraView view;
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    RenderTarget* target = nullptr;  // nullptr: the window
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

    void BeginFrame();
    void DrawCamera(const CameraDraw& camera);
    void DrawOverlay(const DrawList& list);
    void EndFrame();
    void Present();

    // A rectangle of the finished frame on the window, origin bottom-left as
    // GL counts; rows top-down in the answer. Valid from EndFrame until
    // Present; outside that it logs and answers an empty image.
    Image ReadFrame(int x, int y, int width, int height, int channels = 3) const;
    Image ReadWholeFrame(int channels = 3) const { return ReadFrame(0, 0, width_, height_, channels); }
    bool isFrameFinished() const { return state_ == State::Finished; }

    // Asks for the next finished frame (whole window, RGB): `onCaptured`
    // runs at the end of that frame, before its end-of-frame routines.
    void RequestCapture(std::function<void(Image)> onCaptured);
    void ServeCaptures();

    // The window's drawable size this frame.
    int width() const { return width_; }
    int height() const { return height_; }
    Window& window() const { return *window_; }
    SpriteBatch& spriteBatch() const { return *batch_; }

    glm::vec4 defaultClearColor{0.96f, 0.92f, 0.97f, 1.0f};

private:
    enum class State { Idle, Drawing, Finished };
    explicit Renderer(Window& window);
    void ClearWindowIfUntouched();

    Window* window_;
    std::unique_ptr<SpriteBatch> batch_;
    std::vector<ScenePass*> passes_;
    std::vector<std::function<void(Image)>> captures_;
    State state_ = State::Idle;
    bool windowDrawn_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
