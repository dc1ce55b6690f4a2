// VornikaApp: the running app. Brings the engine up with the platform and the
// audio the options ask for, registers the app's component types, loads the
// start scene and steps frames. The executable, the script runner and the
// tests all boot through it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/media/image.h"

namespace engine {
class ScriptedPlatform;
class Window;
}  // namespace engine
class GameContext;

struct AppOptions {
    std::filesystem::path contentRoot;
    std::filesystem::path dataDirectory;  // empty: the platform's own
    std::filesystem::path galleryRoot;    // empty: the platform's own
    std::string language;                 // empty: the system's
    std::string serverUrl;                // the game server; empty: the setting as it stands
    std::vector<std::string> signIn;      // "provider.key=value" over the data directory's signin.json
    bool scripted = false;                // the scripted platform (tests, --script, --demo)
    bool headless = true;
    bool silentAudio = true;
    bool render = true;  // a window (or offscreen context) and drawing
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
    // Frames run since the app booted.
    std::int64_t frameCount() const;

    GameContext* context() const;
    // The scripted platform, or nullptr on the desktop platform.
    engine::ScriptedPlatform* scriptedPlatform() const { return scripted_; }
    const AppOptions& options() const { return options_; }
    engine::Engine& engine() const { return *engine_; }

    // Runs one frame and answers what it drew, read at the end of the frame
    // (nullopt, with no frame run, when nothing is drawn).
    std::optional<engine::Image> RunFrameAndCapture() { return engine_->RunFrameAndCapture(); }
    // Lays the UI out for the current window size (hit tests use the last layout).
    void LayoutUi() { engine_->LayoutUi(); }
    engine::Window* window() const { return engine_->window(); }
    // Runs until the app quits or the window is closed (desktop sessions).
    void RunInteractive();

    // The content root next to the executable, or the build's.
    static std::filesystem::path DefaultContentRoot(const char* argv0);

private:
    explicit VornikaApp(AppOptions options) : options_(std::move(options)) {}

    AppOptions options_;
    std::unique_ptr<engine::Engine> engine_;
    engine::ScriptedPlatform* scripted_ = nullptr;
};
