// PanGestureRecognizer: touches that move together. Each update reports how
// far their focus (centroid) moved since the previous one, in screen pixels
// with y up. One touch by default; the touch-count limits make it a two- or
// three-finger pan.
#pragma once

#include "engine/input/gesture_recognizer.h"

namespace engine {

class PanGestureRecognizer : public GestureRecognizer {
public:
    // The focus movement of this update (0 in reports that are not updates).
    float DeltaX() const { return deltaX_; }
    float DeltaY() const { return deltaY_; }

protected:
    float Progress(const Shape& from, const Shape& to) const override;
    bool Measure(const Shape& from, const Shape& to) override;
    void ClearMeasure() override { deltaX_ = deltaY_ = 0.0f; }

    float deltaX_ = 0.0f;
    float deltaY_ = 0.0f;
};

}  // namespace engine
