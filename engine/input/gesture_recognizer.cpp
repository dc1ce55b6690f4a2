/*
 * Turns each frame's touch list into state changes of one gesture by comparing two shapes: the
 * present one and reference_, the one to measure from. Update is the per-frame step, while
 * RunInstant plays a whole gesture in one call without a touch list. The subclass supplies the
 * numbers through Measure and ClearMeasure, which run before Report so that the callback reads
 * values that belong to the reported state. A callback may remove its own recogniser, so
 * registered_ is looked at again after Began.
 */
#include "engine/input/gesture_recognizer.h"

#include <algorithm>

namespace engine {

std::string_view GestureRecognizerStateName(GestureRecognizerState state) {
    switch (state) {
        case GestureRecognizerState::Possible:
            return "Possible";
        case GestureRecognizerState::Began:
            return "Began";
        case GestureRecognizerState::Executing:
            return "Executing";
        case GestureRecognizerState::Ended:
            return "Ended";
        case GestureRecognizerState::Cancelled:
            return "Cancelled";
        case GestureRecognizerState::Failed:
            return "Failed";
    }
    return "?";
}

void GestureRecognizer::Report(GestureRecognizerState state) {
    state_ = state;
    // A copy: the callback may replace itself (or the recogniser's owner may go).
    if (auto callback = StateUpdated) callback(*this);
}

// Two touches at x = 0 and x = 80 have their focus at 40 and lie 40 from it on average, so the
// spread is 2 * 40 = 80. A single touch has spread 0, and an empty list returns early because the
// mean would divide by zero.
GestureRecognizer::Shape GestureRecognizer::ShapeOf(std::span<const GestureTouch> touches, bool previous) {
    Shape shape;
    if (touches.empty()) return shape;
    for (const auto& touch : touches) shape.focus += previous ? touch.previous : touch.position;
    shape.focus /= float(touches.size());
    float distance = 0.0f;
    for (const auto& touch : touches)
        distance += glm::length((previous ? touch.previous : touch.position) - shape.focus);
    shape.spread = 2.0f * distance / float(touches.size());
    return shape;
}

void GestureRecognizer::Update(std::span<const GestureTouch> touches, bool mayBegin, float screenHeight) {
    using enum GestureRecognizerState;
    screenHeight_ = screenHeight;
    const int count = int(touches.size());
    std::vector<std::int64_t> keys;
    keys.reserve(touches.size());
    bool moved = false;
    for (const auto& touch : touches) {
        keys.push_back(touch.key);
        moved = moved || touch.position != touch.previous;
    }
    const bool setChanged = keys != keys_;
    keys_ = std::move(keys);
    const Shape now = ShapeOf(touches, false);
    // A touch that came or went moves the centroid; measuring from the new
    // set's own last positions keeps that jump out of the gesture.
    if (setChanged) reference_ = ShapeOf(touches, true);

    switch (state_) {
        case Ended:
        case Cancelled:
        case Failed:
            if (count == 0) state_ = Possible;
            return;
        case Possible:
            if (count < MinimumTouches || count == 0) return;
            if (count > MaximumTouches) {
                ClearMeasure();
                Report(Failed);
                return;
            }
            if (!mayBegin) {
                // Movement while another gesture runs is that gesture's.
                reference_ = now;
                return;
            }
            // reference_ stays put below the threshold, so slow movement adds up over frames: if
            // progress is the distance moved, steps of 5 and 4 pixels pass a threshold of 8 on the
            // second.
            if (Progress(reference_, now) < ThresholdPixels) return;
            focus_ = now.focus;
            ClearMeasure();
            Report(Began);
            // Removal has already Reset the state, and going on could put Executing over it.
            if (!registered_) return;  // removed by its callback
            if (Measure(reference_, now))
                Report(Executing);
            else
                state_ = Executing;
            reference_ = now;
            return;
        case Began:
        case Executing:
            if (count < MinimumTouches || count > MaximumTouches || count == 0) {
                ClearMeasure();
                Report(Ended);
                if (count == 0) state_ = Possible;
                return;
            }
            focus_ = now.focus;
            if (moved && Measure(reference_, now)) Report(Executing);
            // Advances even when nothing was reported, so an update that Measure refused is
            // dropped, not added to the next one.
            reference_ = now;
            return;
    }
}

// Leaves keys_ and reference_ alone, so touches still waiting to begin a gesture keep their
// starting point.
bool GestureRecognizer::RunInstant(const Shape& from, const Shape& to, float screenHeight) {
    using enum GestureRecognizerState;
    if (state_ != Possible) return false;
    screenHeight_ = screenHeight;
    focus_ = to.focus;
    ClearMeasure();
    Report(Began);
    if (registered_ && Measure(from, to)) Report(Executing);
    ClearMeasure();
    if (registered_) Report(Ended);
    state_ = Possible;
    return true;
}

void GestureRecognizer::AllLifted() {
    // Cleared before the report, so TrackedTouchCount() is 0 inside the Ended callback.
    keys_.clear();
    if (IsRunning()) {
        ClearMeasure();
        Report(GestureRecognizerState::Ended);
    }
    state_ = GestureRecognizerState::Possible;
}

void GestureRecognizer::Cancel() {
    keys_.clear();
    if (IsRunning()) {
        ClearMeasure();
        Report(GestureRecognizerState::Cancelled);
    }
    state_ = GestureRecognizerState::Possible;
}

void GestureRecognizer::Reset() {
    keys_.clear();
    reference_ = {};
    state_ = GestureRecognizerState::Possible;
}

}  // namespace engine
