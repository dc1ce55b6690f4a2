// The app booted for a benchmark: offscreen, quiet, in a fresh data folder
// under the temporary directory named `name`, through the first run's terms
// and sign-in panel into the play screen. Null when there is no offscreen
// GL context or no character on the play screen.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_context.h"
#include "app/vornika_app.h"
#include "character/model_handler.h"
#include "engine/core/log.h"

inline std::unique_ptr<VornikaApp> BootBenchToPlay(const std::string& name, bool render = true,
                                                   int width = 540, int height = 960) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    AppOptions options;
    options.contentRoot = VORNIKA_CONTENT_ROOT;
    options.dataDirectory = dir;
    options.scripted = true;
    options.render = render;
    options.width = width;
    options.height = height;
    auto app = VornikaApp::Create(options);
    if (!app || (render && !app->window())) return nullptr;
    app->RunFrame();
    GameContext* context = app->context();
    context->HandleUIMessage("UserAgreeOK");
    context->HandleUIMessage("LoginClose");
    app->RunFrame();
    context->HandleUIMessage("PlayButton");
    for (int i = 0; i < 5; ++i) app->RunFrame();
    if (!context->modelHandler) return nullptr;
    return app;
}
