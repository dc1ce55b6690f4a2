/*
 * Collects events in one buffer while the frame reads another, and swaps the two at each dispatch.
 */
#include "engine/input/input_queue.h"

namespace engine {

InputQueue& InputQueue::Get() {
    static InputQueue queue;
    return queue;
}

void InputQueue::PushTap(glm::vec2 position, std::int64_t finger) {
    Push(PointerEvent::Touch(PointerPhase::Down, position, finger));
    Push(PointerEvent::Touch(PointerPhase::Up, position, finger));
}

std::span<InputEvent> InputQueue::TakePending() {
    frame_.clear();
    // frame_ was emptied first, so pending_ starts empty and events pushed during delivery wait
    // for the next frame.
    frame_.swap(pending_);
    return frame_;
}

void InputQueue::Clear() {
    pending_.clear();
    frame_.clear();
    closeRequested_ = false;
}

}  // namespace engine
