#include "engine/engine.h"

#include <fmt/format.h>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator_controller.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/input/gesture_service.h"
#include "engine/input/input.h"
#include "engine/input/input_queue.h"
#include "engine/input/sdl_input.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/platform.h"
#include "engine/render/mesh_pass.h"
#include "engine/render/render_assets.h"
#include "engine/render/renderer.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/prefab.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/text/text_assets.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

Engine* current = nullptr;

// Ends every object, routine, pending callback, queued input event, scene
// load and cached asset: the state of a fresh process. The UI goes first (it
// points into the objects), assets last (objects hold them).
void ClearEngineState() {
    ui::UiSystem::Get().Clear();
    SceneManager::Clear();
    SceneManager::SetDeterministic(false);
    World::Get().Clear();
    // After the objects: components remove their recognisers as they go.
    if (auto* gestures = GestureService::Instance()) gestures->Clear();
    RoutineScheduler::Get().Clear();
    MainThread::Clear();
    InputQueue::Get().Clear();
    Input::EndFrame();
    Resources::UnloadAll();
}

}  // namespace

Engine::Engine(Clock clock) : loop_(clock) {}

Engine* Engine::Current() {
    return current;
}

std::unique_ptr<Engine> Engine::Create(EngineSettings settings) {
    if (current) {
        Log::Error("a second engine cannot start while one is running: end the first one");
        return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine(settings.clock));
    current = engine.get();
    engine->gestures_ = std::make_unique<GestureService>();

    // Whatever ran before (tests that use pieces of the engine alone) leaves nothing behind.
    ClearEngineState();
    Time::Reset();
    SceneManager::SetDeterministic(settings.sceneLoading == SceneLoading::Deterministic);
    if (!settings.contentRoot.empty()) Resources::SetContentRoot(settings.contentRoot);
    RegisterRenderAssetLoaders();
    RegisterTextAssetLoaders();
    RegisterModelAssetLoader();
    RegisterAnimationAssetLoaders();
    RegisterEngineComponents();
    Prefab::RegisterLoader();

    if (settings.platform) {
        Platform::SetCurrent(std::move(settings.platform));
        engine->ownsPlatform_ = true;
    }

    std::unique_ptr<AudioBackend> audio;
    if (settings.audio == AudioOutput::Device) audio = SdlMixerAudio::Open();
    if (!audio) audio = std::make_unique<SilentAudio>();
    AudioBackend::SetCurrent(std::move(audio));

    if (settings.window) {
        auto window = Window::Create(*settings.window);
        if (!window) {
            Log::Error(
                fmt::format("no window or offscreen context: {}; running without drawing", window.error()));
        } else {
            auto renderer = Renderer::Create(*window.value());
            if (!renderer) {
                Log::Error(renderer.error());
            } else {
                engine->window_ = std::move(window.value());
                engine->renderer_ = std::move(renderer.value());
                engine->meshPass_ = std::make_unique<MeshPass>();
                engine->renderer_->AddScenePass(engine->meshPass_.get());
                engine->loop_.SetRenderer(engine->renderer_.get());
                if (Platform::HasCurrent())
                    if (auto* desktop = dynamic_cast<DesktopPlatform*>(&Platform::Current()))
                        desktop->SetWindow(engine->window_->sdl());
            }
        }
    }
    // Poses are final before LateUpdate reads them and the cameras draw them.
    engine->animationHook_ =
        engine->loop_.AddPhaseHook(FramePhase::Animation, [] { AnimationSystem::Step(Time::deltaTime()); });
    engine->loop_.SetUiSize(settings.uiSize);
    if (engine->window_ && settings.events == PlatformEvents::Polled) {
        engine->input_ = std::make_unique<SdlInput>(engine->window_->sdl());
        engine->loop_.SetInputPoll([input = engine->input_.get()](InputQueue& queue) { input->Poll(queue); });
    }
    return engine;
}

Engine::~Engine() {
    // Requests still running end before the queue that would deliver them goes.
    CurlTransport::Shutdown();
    ClearEngineState();
    for (auto step = shutdownSteps_.rbegin(); step != shutdownSteps_.rend(); ++step) (*step)();
    loop_.RemovePhaseHook(animationHook_);
    loop_.SetInputPoll(nullptr);
    loop_.SetRenderer(nullptr);
    if (renderer_ && meshPass_) renderer_->RemoveScenePass(meshPass_.get());
    meshPass_.reset();  // its GL objects go while the context lives
    input_.reset();
    gestures_.reset();
    AudioBackend::SetCurrent(nullptr);
    if (ownsPlatform_) Platform::SetCurrent(nullptr);
    renderer_.reset();
    window_.reset();
    Time::Reset();
    current = nullptr;
}

std::optional<Image> Engine::RunFrameAndCapture() {
    if (!renderer_) return std::nullopt;
    // Shared with the request: the renderer may outlive this call's frame
    // with the request unserved (it is then dropped, never run).
    auto captured = std::make_shared<std::optional<Image>>();
    renderer_->RequestCapture([captured](Image frame) {
        if (!frame.empty()) *captured = std::move(frame);
    });
    RunFrame();
    return std::move(*captured);
}

bool Engine::closeRequested() const {
    return InputQueue::Get().closeRequested();
}

}  // namespace engine
