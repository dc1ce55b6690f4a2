// ScaleGestureRecognizer: two touches moving apart or together (a pinch).
// Each update reports ScaleMultiplier: 1 + (spread now / spread before - 1)
// x ZoomSpeed, above 1 while the touches move apart and below 1 while they
// close in. The mouse wheel and trackpad pinches reach it as one-update
// gestures (GestureService).
#pragma once

#include "engine/input/gesture_recognizer.h"

namespace engine {

class ScaleGestureRecognizer : public GestureRecognizer {
public:
    ScaleGestureRecognizer() { MinimumTouches = MaximumTouches = 2; }

    // Sensitivity: how strongly a change of the spread shows in the multiplier.
    float ZoomSpeed = 1.0f;

    // The multiplier of this update (1 in reports that are not updates).
    float ScaleMultiplier() const { return scaleMultiplier_; }

protected:
    float Progress(const Shape& from, const Shape& to) const override;
    bool Measure(const Shape& from, const Shape& to) override;
    void ClearMeasure() override { scaleMultiplier_ = 1.0f; }

    float scaleMultiplier_ = 1.0f;

private:
    // Touches closer than this (pixels) have no usable spread.
    static constexpr float kMinimumSpread = 1.0f;
};

}  // namespace engine
