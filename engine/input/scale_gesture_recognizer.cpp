/*
 * Measures a pinch from the spread of two touches: Progress as an absolute change in pixels,
 * Measure as a ratio weighted by ZoomSpeed.
 */
#include "engine/input/scale_gesture_recognizer.h"

#include <cmath>

namespace engine {

float ScaleGestureRecognizer::Progress(const Shape& from, const Shape& to) const {
    if (from.spread < kMinimumSpread) return 0.0f;
    return std::abs(to.spread - from.spread);
}

bool ScaleGestureRecognizer::Measure(const Shape& from, const Shape& to) {
    if (from.spread < kMinimumSpread || to.spread < kMinimumSpread) return false;
    // At ZoomSpeed 2, a spread going from 100 to 110 gives 1 + 0.1 x 2 = 1.2.
    const float multiplier = 1.0f + (to.spread / from.spread - 1.0f) * ZoomSpeed;
    if (!std::isfinite(multiplier)) return false;
    scaleMultiplier_ = multiplier;
    return true;
}

}  // namespace engine
