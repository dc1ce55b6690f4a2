#include "engine/engine.h"

#include <fmt/format.h>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/engine_state.h"
#include "engine/input/input_queue.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/platform.h"
#include "engine/render/render_assets.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/prefab.h"
#include "engine/scene/scene_manager.h"
#include "engine/text/text_assets.h"

namespace engine {
namespace {
Engine* current = nullptr;
}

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

    Time::Reset();
    SceneManager::SetDeterministic(settings.sceneLoading == SceneLoading::Deterministic);
    if (!settings.contentRoot.empty()) Resources::SetContentRoot(settings.contentRoot);
    RegisterRenderAssetLoaders();
    RegisterTextAssetLoaders();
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
                engine->loop_.SetRenderer(engine->renderer_.get());
                if (Platform::HasCurrent())
                    if (auto* desktop = dynamic_cast<DesktopPlatform*>(&Platform::Current()))
                        desktop->SetWindow(engine->window_->sdl());
            }
        }
    }
    engine->loop_.SetUiSize(settings.uiSize);
    if (engine->window_ && settings.events == PlatformEvents::Polled) {
        engine->input_ = std::make_unique<SdlInput>(engine->window_->sdl());
        engine->loop_.SetInputPoll([input = engine->input_.get()](InputQueue& queue) { input->Poll(queue); });
    }
    return engine;
}

Engine::~Engine() {
    ClearEngineState();
    for (auto step = shutdownSteps_.rbegin(); step != shutdownSteps_.rend(); ++step) (*step)();
    loop_.SetInputPoll(nullptr);
    loop_.SetRenderer(nullptr);
    input_.reset();
    AudioBackend::SetCurrent(nullptr);
    if (ownsPlatform_) Platform::SetCurrent(nullptr);
    renderer_.reset();
    window_.reset();
    Time::Reset();
    current = nullptr;
}

std::optional<Image> Engine::CaptureFrame() {
    if (!renderer_) return std::nullopt;
    loop_.Render();
    return renderer_->ReadWholeFrame(3);
}

bool Engine::closeRequested() const {
    return InputQueue::Get().closeRequested();
}

}  // namespace engine
