// One frame of the play screen with the character dressed in the default
// look, the look-at switch on, the item panel shown and the orbit camera on
// her: the main thread's CPU for the frame without drawing (update,
// animation, spring bones, look-at, UI layout and draw list), and the whole
// frame's wall time with drawing, the batch ending when its last frame is
// drawn, under the software renderer at the phone sizes 540x960 and
// 1080x1920.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_app.h"
#include "drawn_frames.h"

namespace {

std::unique_ptr<VornikaApp> BootToPlay(const std::string& name, bool render, int width, int height) {
    auto app = BootBenchToPlay(name, render, width, height);
    if (!app) return nullptr;
    app->context()->HandleUIMessage("ChangeLookAtLock");
    for (int i = 0; i < 10; ++i) app->RunFrame();
    return app;
}

void BM_PlayFrameMainThreadCpu(benchmark::State& state) {
    auto app = BootToPlay("vornika-bench-play-cpu", false, 1080, 1920);
    if (!app) {
        state.SkipWithError("no play screen with the character");
        return;
    }
    BuildUiDrawListEachFrame(app->engine());
    for (auto _ : state) app->RunFrame();
}
BENCHMARK(BM_PlayFrameMainThreadCpu)->Unit(benchmark::kMillisecond);

void BM_PlayFrameDrawnWallTime(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto app = BootToPlay("vornika-bench-play-drawn", true, width, height);
    if (!app) {
        state.SkipWithError("no play screen with the character (or no GL context)");
        return;
    }
    TimeDrawnFrames(state, app->engine());
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_PlayFrameDrawnWallTime)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
