#include "app/vornika_app.h"

#include <fmt/format.h>

#include "app/app_components.h"
#include "app/game_context.h"
#include "catalogue/style_db.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/platform/desktop_platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/render/render_assets.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace {
constexpr const char* StartScene = "Start";
}

VornikaApp::VornikaApp(AppOptions options)
    : options_(std::move(options)), loop_(options_.headless || options_.scripted ? engine::Clock::Fixed : engine::Clock::RealTime) {}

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

    if (!engine::SceneManager::LoadScene(StartScene)) {
        engine::Log::Error(fmt::format("the start scene \"{}\" cannot be loaded from {}", StartScene,
                                       options.contentRoot.string()));
        return nullptr;
    }
    return app;
}

VornikaApp::~VornikaApp() {
    engine::SceneManager::Clear();
    engine::World::Get().Clear();
    engine::RoutineScheduler::Get().Clear();
    engine::MainThread::Clear();
    engine::Resources::UnloadAll();
    StyleDB::ResetForTests();
    engine::AudioBackend::SetCurrent(nullptr);
    engine::Platform::SetCurrent(nullptr);
}

void VornikaApp::RunFrame() {
    loop_.RunFrame();
    ++frames_;
}

bool VornikaApp::QuitRequested() const {
    return engine::Platform::HasCurrent() && engine::Platform::Current().QuitRequested();
}

GameContext* VornikaApp::context() const { return GameContext::Instance(); }

std::filesystem::path VornikaApp::DefaultContentRoot(const char* argv0) {
    std::error_code ec;
    if (argv0) {
        auto beside = std::filesystem::weakly_canonical(std::filesystem::path(argv0), ec).parent_path() / "content";
        if (std::filesystem::exists(beside / "Resources", ec)) return beside;
    }
#ifdef VORNIKA_CONTENT_ROOT
    return VORNIKA_CONTENT_ROOT;
#else
    return "content";
#endif
}
