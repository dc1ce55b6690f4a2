// GestureRecognizer: turns the touches on the window into one kind of
// gesture and reports it through its StateUpdated callback. The
// GestureService feeds every registered recogniser once a frame with the
// touches that the UI did not take; PanGestureRecognizer and
// ScaleGestureRecognizer say what is measured.
//
// States, and when StateUpdated reports them:
//   Possible   waiting: fewer touches than MinimumTouches, or they have not
//              yet moved ThresholdPixels; not reported
//   Failed     more touches than MaximumTouches came down before the gesture
//              began; reported once, and the recogniser waits until every
//              touch is lifted
//   Began      the touches moved far enough while no other recogniser ran;
//              reported once, directly followed by the first Executing
//   Executing  reported on every frame in which a tracked touch moved, with
//              the measure of that update; the first one measures the whole
//              movement since the touches came down, so none of it is lost
//   Ended      the last touch was lifted, or the touch count left
//              [MinimumTouches, MaximumTouches]; reported once, then the
//              recogniser waits until every touch is lifted (lifting one of
//              two fingers does not start a drag)
//   Cancelled  the window lost focus while the gesture ran; its touches are
//              forgotten
// Touches that the UI took (GestureService) are not counted at all.
// A touch added or lifted during a gesture (within the limits) moves the
// focus without counting as movement.
//
// Exclusivity: one recogniser executes at a time; while one runs, the
// others stay Possible and their movement is not counted.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class GestureRecognizerState { Possible, Began, Executing, Ended, Cancelled, Failed };

std::string_view GestureRecognizerStateName(GestureRecognizerState state);

// One touch as the recognisers see it: a key that stays the same while it is
// down, its position in window pixels (origin top-left, as on the input
// queue) and where it was at the end of the last frame (where it came down,
// for a touch new in this frame).
struct GestureTouch {
    std::int64_t key = 0;
    glm::vec2 position{0.0f};
    glm::vec2 previous{0.0f};
};

class GestureRecognizer {
public:
    using Callback = std::function<void(GestureRecognizer&)>;

    virtual ~GestureRecognizer() = default;

    // Touch-count limits; a gesture runs while the count stays within them.
    int MinimumTouches = 1;
    int MaximumTouches = 1;
    // How far (window pixels) the touches move before the gesture begins.
    float ThresholdPixels = 8.0f;
    // Called on every reported state (see the table above).
    Callback StateUpdated;

    GestureRecognizerState State() const { return state_; }
    bool IsExecuting() const { return state_ == GestureRecognizerState::Executing; }
    bool IsRunning() const {
        return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Executing;
    }
    // The focus (centroid of the tracked touches) in screen pixels, origin
    // bottom-left, y up.
    float FocusX() const { return focus_.x; }
    float FocusY() const { return screenHeight_ - focus_.y; }
    int TrackedTouchCount() const { return int(keys_.size()); }

protected:
    // What the touches look like at one moment: their centroid (window
    // pixels, y down) and their spread (twice the mean distance from it; the
    // distance of two touches).
    struct Shape {
        glm::vec2 focus{0.0f};
        float spread = 0.0f;
    };
    // How far (pixels) the touches went toward this gesture from `from` to `to`.
    virtual float Progress(const Shape& from, const Shape& to) const = 0;
    // Sets the measure of an update from `from` to `to`; false when the
    // update cannot be measured (it is then not reported).
    virtual bool Measure(const Shape& from, const Shape& to) = 0;
    // The measure of a report that is not an update (Began, Ended, ...).
    virtual void ClearMeasure() = 0;

    // Sets the state and reports it.
    void Report(GestureRecognizerState state);

private:
    friend class GestureService;

    // One frame: the touches that are free for gestures, in the order they
    // came down. `mayBegin` is false while another recogniser runs.
    void Update(std::span<const GestureTouch> touches, bool mayBegin, float screenHeight);
    // A gesture fed by a platform pinch: Began, one Executing from `from` to
    // `to`, Ended, within one call. False when this recogniser cannot take it now.
    bool RunInstant(const Shape& from, const Shape& to, float screenHeight);
    // No touch is left for gestures: a running gesture ends, a failed or
    // ended one may begin again with the next touch.
    void AllLifted();
    // The window lost focus: a running gesture is cancelled, touches are forgotten.
    void Cancel();
    // Back to Possible with nothing tracked (removed from the service).
    void Reset();

    // The shape of the touches now, or at the end of the last frame.
    static Shape ShapeOf(std::span<const GestureTouch> touches, bool previous);

    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    std::vector<std::int64_t> keys_;  // the tracked touches
    // What the next update is measured from: the last update while a gesture
    // runs, where the touches started while it waits to begin.
    Shape reference_;
    glm::vec2 focus_{0.0f};
    float screenHeight_ = 0.0f;
    bool registered_ = false;
};

}  // namespace engine
