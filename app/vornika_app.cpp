#include "app/vornika_app.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include "app/app_components.h"
#include "app/game_context.h"
#include "catalogue/style_db.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/engine_state.h"
#include "engine/input/input.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_target.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/window.h"
#include "engine/resources/resources.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"

namespace {
constexpr const char* StartScene = "Start";
}

VornikaApp::VornikaApp(AppOptions options)
    : options_(std::move(options)),
      loop_(options_.headless || options_.scripted ? engine::Clock::Fixed : engine::Clock::RealTime) {}

std::unique_ptr<VornikaApp> VornikaApp::Create(const AppOptions& options) {
    std::unique_ptr<VornikaApp> app(new VornikaApp(options));
    engine::Time::Reset();
    engine::SceneManager::SetDeterministic(options.headless || options.scripted);
    engine::Resources::SetContentRoot(options.contentRoot);
    engine::RegisterRenderAssetLoaders();
    RegisterAppComponents();

    if (options.scripted) {
        std::filesystem::path data = options.dataDirectory;
        if (data.empty()) data = std::filesystem::temp_directory_path() / "vornika-script";
        auto platform = std::make_unique<engine::ScriptedPlatform>(data, options.galleryRoot);
        if (!options.language.empty()) platform->SetSystemLanguage(options.language);
        app->scripted_ = platform.get();
        engine::Platform::SetCurrent(std::move(platform));
    } else {
        engine::Platform::SetCurrent(std::make_unique<engine::DesktopPlatform>(
            engine::DesktopPlatformSettings{options.dataDirectory, options.galleryRoot, options.language}));
    }

    std::unique_ptr<engine::AudioBackend> audio;
    if (!options.silentAudio) audio = engine::SdlMixerAudio::Open();
    if (!audio) audio = std::make_unique<engine::SilentAudio>();
    engine::AudioBackend::SetCurrent(std::move(audio));

    if (options.render) {
        auto window = engine::Window::Create(
            engine::WindowSettings{options.width, options.height, "Vornika", options.headless, true});
        if (!window) {
            engine::Log::Error(
                fmt::format("no window or offscreen context: {}; running without drawing", window.error()));
        } else {
            auto batch = engine::SpriteBatch::Create();
            if (!batch) {
                engine::Log::Error(fmt::format("the sprite renderer cannot start: {}", batch.error()));
            } else {
                app->window_ = std::move(window.value());
                app->batch_ = std::move(batch.value());
                if (auto* desktop = dynamic_cast<engine::DesktopPlatform*>(&engine::Platform::Current()))
                    desktop->SetWindow(app->window_->sdl());
            }
        }
    }
    app->loop_.onRender = [raw = app.get()] { raw->Render(); };
    app->loop_.onPresent = [raw = app.get()] {
        if (raw->window_) raw->window_->Present();
    };
    if (!options.scripted) app->loop_.onEvents = [raw = app.get()] { raw->PumpEvents(); };

    if (!engine::SceneManager::LoadScene(StartScene)) {
        engine::Log::Error(fmt::format("the start scene \"{}\" cannot be loaded from {}", StartScene,
                                       options.contentRoot.string()));
        return nullptr;
    }
    return app;
}

VornikaApp::~VornikaApp() {
    engine::ClearEngineState();
    StyleDB::UnloadDB();
    engine::AudioBackend::SetCurrent(nullptr);
    engine::Platform::SetCurrent(nullptr);
    batch_.reset();
    window_.reset();
}

void VornikaApp::LayoutUi() {
    float w = window_ ? float(window_->drawableWidth()) : float(options_.width);
    float h = window_ ? float(window_->drawableHeight()) : float(options_.height);
    engine::ui::UiSystem::Get().Layout(w, h);
}

void VornikaApp::Render() {
    LayoutUi();
    if (!window_ || !batch_) return;
    int w = window_->drawableWidth(), h = window_->drawableHeight();
    engine::RenderTarget::BindDefault(w, h);
    glm::vec4 clear{0.96f, 0.92f, 0.97f, 1.0f};
    if (auto* camera = engine::Camera::Main()) clear = camera->clearColor;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawList_.Clear();
    engine::ui::UiSystem::Get().BuildDrawList(drawList_);
    batch_->Submit(drawList_, w, h);
}

std::optional<engine::Image> VornikaApp::CaptureFrame() {
    if (!window_ || !batch_) return std::nullopt;
    Render();
    glFinish();
    return engine::ReadPixels(0, 0, window_->drawableWidth(), window_->drawableHeight(), 3);
}

void VornikaApp::PumpEvents() {
    if (!window_) return;
    auto& ui = engine::ui::UiSystem::Get();
    // Mouse coordinates are in window points; the UI works in drawable pixels.
    float sx = window_->width() > 0 ? float(window_->drawableWidth()) / float(window_->width()) : 1.0f;
    float sy = window_->height() > 0 ? float(window_->drawableHeight()) / float(window_->height()) : 1.0f;
    // Touch positions are fractions of the window.
    auto finger = [this](const SDL_Event& e) {
        return glm::vec2(e.tfinger.x * window_->drawableWidth(), e.tfinger.y * window_->drawableHeight());
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                windowClosed_ = true;
                break;
            case SDL_KEYUP:
                if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)
                    engine::Input::ReleaseKey(engine::Key::Escape);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    ui.PointerDown({event.button.x * sx, event.button.y * sy});
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    ui.PointerMove({event.motion.x * sx, event.motion.y * sy});
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    ui.PointerUp({event.button.x * sx, event.button.y * sy});
                break;
            case SDL_FINGERDOWN:
                ui.PointerDown(finger(event));
                break;
            case SDL_FINGERMOTION:
                ui.PointerMove(finger(event));
                break;
            case SDL_FINGERUP:
                ui.PointerUp(finger(event));
                break;
            case SDL_WINDOWEVENT:
                if (auto* desktop = dynamic_cast<engine::DesktopPlatform*>(&engine::Platform::Current())) {
                    if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) desktop->OnFocusChanged(true);
                    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) desktop->OnFocusChanged(false);
                }
                break;
            default:
                break;
        }
    }
}

void VornikaApp::RunInteractive() {
    while (!QuitRequested() && !windowClosed_) RunFrame();
}

void VornikaApp::RunFrame() {
    loop_.RunFrame();
    ++frames_;
}

bool VornikaApp::QuitRequested() const {
    return engine::Platform::HasCurrent() && engine::Platform::Current().QuitRequested();
}

GameContext* VornikaApp::context() const {
    return GameContext::Instance();
}

std::filesystem::path VornikaApp::DefaultContentRoot(const char* argv0) {
    std::error_code ec;
    if (argv0) {
        auto beside =
            std::filesystem::weakly_canonical(std::filesystem::path(argv0), ec).parent_path() / "content";
        if (std::filesystem::exists(beside / "Resources", ec)) return beside;
    }
#ifdef VORNIKA_CONTENT_ROOT
    return VORNIKA_CONTENT_ROOT;
#else
    return "content";
#endif
}
