/*
 * Boots the app from its options and steps its frames. Create turns the options into engine
 * settings, starts the engine, then registers component types, loads the sign-in settings and
 * finally loads the start scene, each step relying on those before it. After that the object
 * mostly forwards to the engine, the current platform and the game context.
 */
#include "app/vornika_app.h"

#include <fmt/format.h>

#include "app/app_components.h"
#include "app/game_context.h"
#include "app/sign_in/sign_in_settings.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/scene/scene_manager.h"
#include "server/validate_server_manager.h"

namespace {
constexpr const char* StartScene = "Start";
}

std::unique_ptr<VornikaApp> VornikaApp::Create(const AppOptions& options) {
    std::unique_ptr<VornikaApp> app(new VornikaApp(options));
    // A rejected URL is only logged; the boot goes on with the base URI already in place.
    if (!options.serverUrl.empty() && !ValidateServerManager::SetBaseUri(options.serverUrl)) {
        engine::Log::Error(
            fmt::format("the game server URL \"{}\" is not an http:// or https:// URL; {} is used",
                        options.serverUrl, ValidateServerManager::BaseUri));
    }
    // Either flag is enough: a scripted run in a visible window still gets the fixed clock and
    // deterministic scene loading.
    const bool fixedStep = options.headless || options.scripted;

    engine::EngineSettings settings;
    settings.contentRoot = options.contentRoot;
    settings.clock = fixedStep ? engine::Clock::Fixed : engine::Clock::RealTime;
    settings.sceneLoading =
        fixedStep ? engine::SceneLoading::Deterministic : engine::SceneLoading::Background;
    if (options.scripted) {
        std::filesystem::path data = options.dataDirectory;
        if (data.empty()) data = std::filesystem::temp_directory_path() / "vornika-script";
        auto platform = std::make_unique<engine::ScriptedPlatform>(data, options.galleryRoot);
        if (!options.language.empty()) platform->SetSystemLanguage(options.language);
        // Keeps a plain pointer before ownership moves into the settings and on to the engine; it
        // must not be used once the engine is gone.
        app->scripted_ = platform.get();
        settings.platform = std::move(platform);
        settings.events = engine::PlatformEvents::Ignored;  // scripts inject their input
    } else {
        settings.platform = std::make_unique<engine::DesktopPlatform>(
            engine::DesktopPlatformSettings{options.dataDirectory, options.galleryRoot, options.language});
    }
    settings.audio = options.silentAudio ? engine::AudioOutput::Silent : engine::AudioOutput::Device;
    // Without rendering, settings.window is left at its default; `headless` matters here only when
    // a window is asked for.
    if (options.render)
        settings.window =
            engine::WindowSettings{options.width, options.height, "Vornika", options.headless, true};
    settings.uiSize = {options.width, options.height};

    app->engine_ = engine::Engine::Create(std::move(settings));
    if (!app->engine_) return nullptr;
    app->engine_->AddShutdownStep([] { StyleDB::UnloadDB(); });
    RegisterAppComponents();
    // Needs the platform that the engine has just brought up, and must come before the scene
    // loads: GoogleLogin copies the current Google settings when it is constructed and would miss
    // a later change.
    SignInSettings::Current() =
        SignInSettings::Load(engine::Platform::Current().PersistentDataPath(), options.signIn);

    if (!engine::SceneManager::LoadScene(StartScene)) {
        engine::Log::Error(fmt::format("the start scene \"{}\" cannot be loaded from {}", StartScene,
                                       options.contentRoot.string()));
        return nullptr;
    }
    return app;
}

VornikaApp::~VornikaApp() = default;

// Both conditions are tested between frames, so a frame that has begun is completed before the
// loop ends.
void VornikaApp::RunInteractive() {
    while (!QuitRequested() && !engine_->closeRequested()) RunFrame();
}

void VornikaApp::RunFrame() {
    engine_->RunFrame();
}

std::int64_t VornikaApp::frameCount() const {
    return engine::Time::frameCount();
}

bool VornikaApp::QuitRequested() const {
    // HasCurrent comes first so that Current is not called with no platform in place; the answer
    // is then false.
    return engine::Platform::HasCurrent() && engine::Platform::Current().QuitRequested();
}

GameContext* VornikaApp::context() const {
    return GameContext::Instance();
}

// For "/opt/app/vornika" it tries "/opt/app/content", with symbolic links resolved first, and
// takes it only if it has a "Resources" entry. File-system errors go into `ec` instead of being
// thrown and lead to the fallback, as does a null argv0.
std::filesystem::path VornikaApp::DefaultContentRoot(const char* argv0) {
    std::error_code ec;
    if (argv0) {
        auto beside =
            std::filesystem::weakly_canonical(std::filesystem::path(argv0), ec).parent_path() / "content";
        if (std::filesystem::exists(beside / "Resources", ec)) return beside;
    }
#ifdef VORNIKA_CONTENT_ROOT
    // Fixed at build time; without the macro the result is relative to the working directory.
    return VORNIKA_CONTENT_ROOT;
#else
    return "content";
#endif
}
