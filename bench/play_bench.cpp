// PLAY pressed on the title to her drawn dressed in the saved look: the room
// scene loaded, the character made from her prefab, the look put on, and the
// first frame with her rendered, in the headless app at the window size. The
// app boots to the title outside the timing; each run is a fresh app.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/framework/state_manager.h"
#include "app/game_context.h"
#include "app/vornika_app.h"
#include "character/model_handler.h"
#include "engine/render/renderer.h"

namespace {

namespace fs = std::filesystem;

std::string StateName(GameContext& context) {
    auto* state = context.stateManager->GetCurrentState();
    return state ? state->stateName : "";
}

void BM_PlayPressedToHerDrawn(benchmark::State& state) {
    if (!fs::exists(fs::path(VORNIKA_CONTENT_ROOT) / "Resources/Character/Girl 01.glb")) {
        state.SkipWithError("the build has no character");
        return;
    }
    const fs::path data = fs::temp_directory_path() / ("vornika-play-bench-" + std::to_string(::getpid()));
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(data);
        AppOptions options;
        options.contentRoot = VORNIKA_CONTENT_ROOT;
        options.dataDirectory = data;
        options.scripted = true;
        auto app = VornikaApp::Create(options);
        if (!app || !app->window()) {
            state.SkipWithError("no offscreen GL context");
            return;
        }
        app->RunFrame();
        GameContext& context = *app->context();
        if (StateName(context) == "UserAgree") {
            context.HandleUIMessage("UserAgreeNO");
            app->RunFrame();
        }
        state.ResumeTiming();

        context.HandleUIMessage("PlayButton");
        frames = 0;
        while ((StateName(context) != "Play" || !context.modelHandler) && frames < 600) {
            app->RunFrame();
            ++frames;
        }
        app->RunFrame();  // the first frame that draws her
        ++frames;
        app->engine().renderer()->WaitForDrawnFrames();  // and the time until it is drawn

        state.PauseTiming();
        if (!context.modelHandler) state.SkipWithError("she was not made");
        app.reset();
        state.ResumeTiming();
    }
    fs::remove_all(data);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_PlayPressedToHerDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
