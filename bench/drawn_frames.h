// Timed batches of engine frames that count what they cost, not what they
// put off:
//  - TimeDrawnFrames: the batch starts once the frames before it are drawn,
//    and its last frame waits until every frame shown is drawn, so a batch
//    times finished frames, not frames queued in the driver (the renderer
//    lets at most two run ahead, and a short batch would otherwise end with
//    them still being drawn).
//  - BuildUiDrawListEachFrame: without a renderer the frame loop lays the UI
//    out but describes nothing; a main-thread benchmark still pays for the
//    UI's draw list, as a drawn frame does.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

inline void TimeDrawnFrames(benchmark::State& state, engine::Engine& engine) {
    // The batch starts with nothing left to draw from before it, too.
    if (engine.renderer()) engine.renderer()->WaitForDrawnFrames();
    benchmark::IterationCount frames = 0;
    for (auto _ : state) {
        engine.RunFrame();
        if (++frames == state.max_iterations && engine.renderer()) engine.renderer()->WaitForDrawnFrames();
    }
}

inline void BuildUiDrawListEachFrame(engine::Engine& engine) {
    if (engine.renderer()) return;  // the frame loop builds it for the renderer
    auto list = std::make_shared<engine::DrawList>();
    engine.loop().AddPhaseHook(engine::FramePhase::Render, [list] {
        list->Clear();
        engine::ui::UiSystem::Get().BuildDrawList(*list);
        benchmark::DoNotOptimize(list->quadCount());
    });
}
