// VornikaApp: the running app. Installs the platform and the audio backend,
// registers the component types, loads the start scene and steps frames.
// The executable, the script runner and the tests all boot through it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/frame_loop.h"

namespace engine {
class ScriptedPlatform;
}
class GameContext;

struct AppOptions {
    std::filesystem::path contentRoot;
    std::filesystem::path dataDirectory;  // empty: the platform's own
    std::filesystem::path galleryRoot;    // empty: the platform's own
    std::string language;                 // empty: the system's
    bool scripted = false;                // the scripted platform (tests, --script, --demo)
    bool headless = true;
    bool silentAudio = true;
    int width = 540;
    int height = 960;
};

class VornikaApp {
public:
    // Boots the app; nullptr (logged) when the start scene cannot be loaded.
    static std::unique_ptr<VornikaApp> Create(const AppOptions& options);
    ~VornikaApp();

    void RunFrame();
    bool QuitRequested() const;
    std::int64_t frameCount() const { return frames_; }

    GameContext* context() const;
    // The scripted platform, or nullptr on the desktop platform.
    engine::ScriptedPlatform* scriptedPlatform() const { return scripted_; }
    const AppOptions& options() const { return options_; }

    // The content root next to the executable, or the build's.
    static std::filesystem::path DefaultContentRoot(const char* argv0);

private:
    explicit VornikaApp(AppOptions options);

    AppOptions options_;
    engine::FrameLoop loop_;
    engine::ScriptedPlatform* scripted_ = nullptr;
    std::int64_t frames_ = 0;
};
