#include "engine/input/pan_gesture_recognizer.h"

#include <cmath>

namespace engine {

float PanGestureRecognizer::Progress(const Shape& from, const Shape& to) const {
    return glm::length(to.focus - from.focus);
}

bool PanGestureRecognizer::Measure(const Shape& from, const Shape& to) {
    // Window pixels grow downward; the reported y grows upward.
    const float dx = to.focus.x - from.focus.x;
    const float dy = from.focus.y - to.focus.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    deltaX_ = dx;
    deltaY_ = dy;
    return true;
}

}  // namespace engine
