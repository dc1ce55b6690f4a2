// FrameLoop: one frame of the engine, its phases in the order every part
// relies on:
//   Input       main-thread work posted since the last frame (platform
//               callbacks, workers), then the platform's events onto the input
//               queue, then the queue's dispatch: the UI sees pointer events
//               first, keys, focus and close requests follow; then the
//               gesture service follows the touches and updates its
//               recognisers (their callbacks run here); input hooks then
//               read InputQueue::frameEvents() too
//   Update      component Start (new components), then Update
//   Routines    routines waiting for the next frame, then scene activation
//   Animation   what engine systems hook in (animators, spring bones)
//   LateUpdate  component LateUpdate, after everything moved
//   Render      the UI laid out, every enabled camera drawn into its target
//               with the scene passes, the UI drawn over the window
//   EndOfFrame  captures of the finished frame, then end-of-frame routines
//               (which may read the frame too)
//   Present     deferred destruction, key state cleared, the frame shown
//               (waiting while two shown frames are still being drawn),
//               pacing to the target frame rate
// Phase hooks run at the end of their phase's own work, in the order added.
// Headless runs use a fixed step of 1/targetFrameRate so every run is the same.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/input/input_events.h"
#include "engine/render/renderer.h"

namespace engine {

class InputQueue;

enum class Clock { Fixed, RealTime };

enum class FramePhase { Input, Update, Routines, Animation, LateUpdate, Render, EndOfFrame, Present };

class FrameLoop {
public:
    using PhaseHook = std::function<void()>;
    using InputPoll = std::function<void(InputQueue&)>;

    explicit FrameLoop(Clock clock) : clock_(clock) {}

    void RunFrame();

    // Runs `hook` every frame at the end of `phase`; the answer removes it.
    int AddPhaseHook(FramePhase phase, PhaseHook hook);
    void RemovePhaseHook(int id);

    // What draws the frames; nullptr: nothing is drawn.
    void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* renderer() const { return renderer_; }
    // Fills the input queue with the platform's events in the input phase;
    // without one, only injected events arrive.
    void SetInputPoll(InputPoll poll) { poll_ = std::move(poll); }
    // The UI's layout size when nothing is drawn; {0, 0}: the loop does not lay
    // the UI out then. With a renderer the window's drawable size is used.
    void SetUiSize(glm::ivec2 size) { uiSize_ = size; }

    // Lays the UI out for this frame's size (hit tests use the last layout).
    void LayoutUi();

private:
    struct Hook {
        int id;
        FramePhase phase;
        PhaseHook run;
    };
    void RunHooks(FramePhase phase);
    // The input phase's delivery of the queued events: pointer events to the
    // UI first (marking consumedByUi), keys to Input, focus to the platform,
    // close requests to the queue's closeRequested().
    void DispatchInput();
    void DeliverPointer(PointerEvent& event);
    // The height (pixels) of what input positions are measured on: the
    // window's drawable, or the UI size when nothing is drawn.
    float ScreenHeight() const;
    // The render phase: the UI laid out and, with a renderer, the frame
    // described and submitted.
    void Render();

    Clock clock_;
    double lastFrameSeconds_ = -1.0;
    Renderer* renderer_ = nullptr;
    InputPoll poll_;
    glm::ivec2 uiSize_{0, 0};
    // The pointer whose press the UI holds.
    struct UiPointer {
        PointerSource source;
        std::int64_t id;
        bool operator==(const UiPointer&) const = default;
    };
    std::optional<UiPointer> uiPointer_;
    RenderFrame frame_;  // kept between frames so its buffers are reused
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
};

}  // namespace engine
