// UI costs: the per-frame layout and draw-list building of the in-game
// canvas, and the first frame of the title screen (glyphs rasterised anew).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/game_context.h"
#include "app/vornika_app.h"
#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_system.h"

namespace {

// Wipes the data directory before creating the app, so each boot starts with no saved state. The
// directory must therefore not belong to an app that is still running.
std::unique_ptr<VornikaApp> Boot(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    AppOptions options;
    options.contentRoot = VORNIKA_CONTENT_ROOT;
    options.dataDirectory = dir;
    options.scripted = true;
    options.render = false;  // CPU only: layout and draw list, no GL
    return VornikaApp::Create(options);
}

void BM_InGameCanvasLayoutAndDrawList(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    auto app = Boot(std::filesystem::temp_directory_path() / "vornika-bench-ui");
    app->RunFrame();
    // The messages follow the path a player takes from first start: agree, close the login, then
    // press play. Frames run in between so the app can act on them, and five more after play let
    // the game screen come up before measuring.
    app->context()->HandleUIMessage("UserAgreeOK");
    app->context()->HandleUIMessage("LoginClose");
    app->RunFrame();
    app->context()->HandleUIMessage("PlayButton");
    for (int i = 0; i < 5; ++i) app->RunFrame();
    auto& ui = engine::ui::UiSystem::Get();
    engine::DrawList list;
    for (auto _ : state) {
        // Lays out and builds afresh in each pass, without running app frames, so only the UI work
        // is timed.
        ui.Layout(1080, 1920);
        list.Clear();
        ui.BuildDrawList(list);
        benchmark::DoNotOptimize(list.quadCount());
    }
    state.counters["quads"] = static_cast<double>(list.quadCount());
}
BENCHMARK(BM_InGameCanvasLayoutAndDrawList)->Unit(benchmark::kMicrosecond);

void BM_TitleFirstFrame(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    auto dir = std::filesystem::temp_directory_path() / "vornika-bench-title";
    engine::DrawList list;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = Boot(dir);  // fresh fonts, no glyphs yet
        state.ResumeTiming();
        app->RunFrame();
        auto& ui = engine::ui::UiSystem::Get();
        ui.Layout(1080, 1920);
        list.Clear();
        ui.BuildDrawList(list);
        benchmark::DoNotOptimize(list.quadCount());
        state.PauseTiming();
        // The app is destroyed with the clock stopped, and before the next Boot wipes the
        // directory it uses.
        app.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because each iteration also pays for an untimed boot, which an automatically
// chosen count could repeat many times.
BENCHMARK(BM_TitleFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
