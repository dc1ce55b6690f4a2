// InputQueue: every input event of the app, in arrival order, from the
// platform's backend (SdlInput) and from scripts alike, so scripted and real
// input take one path.
//
// Events pushed during a frame wait in the queue until the input phase of the
// next frame, which moves them into the frame's list and delivers them: the
// UI sees each pointer event first and marks it consumedByUi when it took the
// press (or the event belongs to a press it holds). The frame's list stays
// readable until the next input phase, for what runs after the UI: input-phase
// hooks (gesture recognisers), component Updates. Main thread only.
#pragma once

#include <span>
#include <vector>

#include "engine/input/input_events.h"

namespace engine {

class InputQueue {
public:
    static InputQueue& Get();

    void Push(InputEvent event) { pending_.push_back(std::move(event)); }
    // A press and release at one place: what a tap of a finger gives.
    void PushTap(glm::vec2 position, std::int64_t finger = 0);

    // Events waiting for the next dispatch.
    std::span<const InputEvent> pending() const { return pending_; }
    // The events the last dispatch delivered, with their consumedByUi marks.
    std::span<const InputEvent> frameEvents() const { return frame_; }

    // Moves the pending events into the frame's list (dropping the last
    // frame's) and answers them; the dispatcher then walks that list.
    std::span<InputEvent> TakePending();

    // A close of the window was dispatched (the desktop session ends).
    bool closeRequested() const { return closeRequested_; }
    void MarkCloseRequested() { closeRequested_ = true; }

    void Clear();

private:
    InputQueue() = default;
    std::vector<InputEvent> pending_;
    std::vector<InputEvent> frame_;
    bool closeRequested_ = false;
};

}  // namespace engine
