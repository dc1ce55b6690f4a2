// Engine: the engine's lifetime in one object. Create brings up, in order,
// the clock, the asset loaders and the content root, the scene loading mode,
// the platform, the audio backend, the window (or offscreen context) with its
// renderer, the input backend and the gesture service; the destructor ends every object, routine,
// pending callback and cached asset, then takes the same pieces down in the
// reverse order. One engine lives at a time: its parts are process-wide.
//
//   auto engine = engine::Engine::Create(std::move(settings));
//   while (!engine->closeRequested()) engine->RunFrame();
//
// What runs inside a frame is FrameLoop's; what is drawn is Renderer's. The
// engine hooks the animation step (animators, spring bones, look-at, bone
// matrices) into the loop's animation phase and gives the renderer the mesh
// pass, so every camera draws the 3D scene before the UI goes over it.
#pragma once

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/frame_loop.h"
#include "engine/media/image.h"
#include "engine/platform/platform.h"
#include "engine/render/window.h"

namespace engine {

class GestureService;
class MeshPass;
class Renderer;
class SdlInput;

// Whether scene loads wait for their worker when they start (the same number
// of frames on every run: tests, scripts) or load in the background.
enum class SceneLoading { Background, Deterministic };
// The sound device, or a silent backend that records what would play.
// Device falls back to silent when no device opens.
enum class AudioOutput { Silent, Device };
// Whether the window's events are read in the input phase; scripted runs
// leave them, so only injected input arrives.
enum class PlatformEvents { Polled, Ignored };

struct EngineSettings {
    std::filesystem::path contentRoot;  // empty: Resources' root is left as it is
    Clock clock = Clock::Fixed;
    SceneLoading sceneLoading = SceneLoading::Deterministic;
    std::unique_ptr<Platform> platform;  // nullptr: none is installed
    AudioOutput audio = AudioOutput::Silent;
    // The window, or the offscreen context when headless; nullopt: nothing is
    // drawn. A window that cannot be made is logged and the engine runs without drawing.
    std::optional<WindowSettings> window;
    // The UI's layout size when nothing is drawn; {0, 0}: not laid out then.
    glm::ivec2 uiSize{0, 0};
    PlatformEvents events = PlatformEvents::Polled;
};

class Engine {
public:
    // nullptr (logged) when another engine is alive.
    static std::unique_ptr<Engine> Create(EngineSettings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine alive now, or nullptr.
    static Engine* Current();

    void RunFrame() { loop_.RunFrame(); }
    FrameLoop& loop() { return loop_; }

    // nullptr when nothing is drawn.
    Window* window() const { return window_.get(); }
    Renderer* renderer() const { return renderer_.get(); }
    // The 3D scene pass (its lighting is the scene's to set); nullptr when nothing is drawn.
    MeshPass* meshPass() const { return meshPass_.get(); }

    // Lays the UI out for the current window size (hit tests use the last layout).
    void LayoutUi() { loop_.LayoutUi(); }
    // Runs one frame and answers the whole window as that frame drew it, read
    // at its end. Nullopt when the read fails (logged), and, with no frame
    // run, when nothing is drawn.
    std::optional<Image> RunFrameAndCapture();

    // The window was asked to close (desktop sessions end then).
    bool closeRequested() const;

    // Runs at shutdown after every object and asset is gone and before the
    // platform and the renderer go, last added first: the app's own
    // process-wide state.
    void AddShutdownStep(std::function<void()> step) { shutdownSteps_.push_back(std::move(step)); }

private:
    explicit Engine(Clock clock);

    FrameLoop loop_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<MeshPass> meshPass_;
    std::unique_ptr<SdlInput> input_;
    int animationHook_ = 0;
    std::unique_ptr<GestureService> gestures_;
    std::vector<std::function<void()>> shutdownSteps_;
    bool ownsPlatform_ = false;
};

}  // namespace engine
