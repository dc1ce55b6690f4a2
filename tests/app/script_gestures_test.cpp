// The script's drag, pinch and wheel: real touches and wheel turns on the
// input queue, seen by the gesture service as a finger and a mouse give them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/script_runner.h"
#include "app_fixture.h"
#include "engine/input/gesture_service.h"
#include "engine/input/pan_gesture_recognizer.h"
#include "engine/input/scale_gesture_recognizer.h"
#include "engine/ui/ui_system.h"

namespace {

// What one recogniser was told, summed over its executing updates.
struct Totals {
    int updates = 0;
    float dx = 0, dy = 0;
    float scale = 1;  // the product of the multipliers
};

template <typename T>
std::shared_ptr<T> Probe(Totals& totals, int minTouches, int maxTouches) {
    auto gesture = std::make_shared<T>();
    gesture->MinimumTouches = minTouches;
    gesture->MaximumTouches = maxTouches;
    gesture->StateUpdated = [&totals](engine::GestureRecognizer& g) {
        if (!g.IsExecuting()) return;
        ++totals.updates;
        if (auto* pan = dynamic_cast<engine::PanGestureRecognizer*>(&g)) {
            totals.dx += pan->DeltaX();
            totals.dy += pan->DeltaY();
        } else if (auto* scale = dynamic_cast<engine::ScaleGestureRecognizer*>(&g)) {
            totals.scale *= scale->ScaleMultiplier();
        }
    };
    return gesture;
}

// NOTE: one recogniser executes at a time; the probes are the only ones
// until the play scene carries the camera.
class ScriptGestures : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(Boot({}, NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay());
        // The script's fingers land on the character, not on a control.
        app_->LayoutUi();
        ASSERT_EQ(engine::ui::UiSystem::Get().HitTest({270, 400}), nullptr);
        ASSERT_EQ(engine::ui::UiSystem::Get().HitTest({270, 480}), nullptr);  // the wheel's point
        auto* service = engine::GestureService::Instance();
        ASSERT_NE(service, nullptr);
        service->AddGesture(drag_ = Probe<engine::PanGestureRecognizer>(dragTotals_, 1, 1));
        service->AddGesture(pan_ = Probe<engine::PanGestureRecognizer>(panTotals_, 2, 3));
        service->AddGesture(scale_ = Probe<engine::ScaleGestureRecognizer>(scaleTotals_, 2, 2));
        service->SetMouseForTouch(true);
    }
    bool Run(const std::string& script) {
        ScriptRunner runner(*app_, "gestures.vks");
        const bool passed = runner.Run(script);
        failure_ = runner.failure();
        return passed;
    }

    Totals dragTotals_, panTotals_, scaleTotals_;
    std::shared_ptr<engine::PanGestureRecognizer> drag_, pan_;
    std::shared_ptr<engine::ScaleGestureRecognizer> scale_;
    std::string failure_;
};

}  // namespace

TEST_F(ScriptGestures, DragPinchAndWheelArriveAsFingersAndTheWheel) {
    ASSERT_TRUE(Run("drag 270 400 40 -30")) << failure_;
    const int dragUpdates = dragTotals_.updates;
    EXPECT_GT(dragUpdates, 0);
    EXPECT_NEAR(dragTotals_.dx, 40, 1e-3);
    EXPECT_NEAR(dragTotals_.dy, 30, 1e-3);  // 30 up the window: y up

    for (int fingers : {2, 3}) {
        SCOPED_TRACE(fingers);
        panTotals_ = {};
        ASSERT_TRUE(Run("drag 270 400 0 -50 " + std::to_string(fingers))) << failure_;
        EXPECT_NEAR(panTotals_.dx, 0, 1e-3);
        EXPECT_NEAR(panTotals_.dy, 50, 1e-3);
    }
    EXPECT_EQ(dragTotals_.updates, dragUpdates);  // more fingers than a drag takes

    // The multiplier is 1 + (ratio - 1) x zoom speed; at zoom speed 1 the
    // updates multiply up to the whole change of the distance.
    ASSERT_TRUE(Run("pinch 270 400 1.5")) << failure_;
    EXPECT_NEAR(scaleTotals_.scale, 1.5f, 1e-4);
    scaleTotals_ = {};
    ASSERT_TRUE(Run("pinch 270 400 0.5")) << failure_;
    EXPECT_NEAR(scaleTotals_.scale, 0.5f, 1e-4);
    EXPECT_NEAR(panTotals_.dy, 50, 1e-3);  // a pinch does not pan

    scaleTotals_ = {};
    ASSERT_TRUE(Run("wheel 2\nwheel -0.5")) << failure_;
    EXPECT_EQ(scaleTotals_.updates, 2);
    EXPECT_NEAR(scaleTotals_.scale, std::pow(engine::GestureService::kWheelNotchScale, 1.5f), 1e-4);
}

TEST_F(ScriptGestures, ArgumentsThatAreNoGestureFailTheLine) {
    struct Case {
        const char* line;
        const char* failure;
    };
    const Case cases[] = {
        {"drag 270 400 40", "drag needs X Y DX DY and, if given, 1 to 3 fingers"},
        {"drag 270 400 40 0 4", "drag needs X Y DX DY and, if given, 1 to 3 fingers"},
        {"drag 270 400 40 0 0", "drag needs X Y DX DY and, if given, 1 to 3 fingers"},
        {"drag 270 400 nan 0", "drag needs X Y DX DY and, if given, 1 to 3 fingers"},
        {"drag 270 400 1e39 0", "drag needs X Y DX DY and, if given, 1 to 3 fingers"},
        {"drag left 400 40 0", "drag needs X Y DX DY and, if given, 1 to 3 fingers"},
        {"pinch 270 400", "pinch needs X Y SCALE, with SCALE above 0 and at most 10"},
        {"pinch 270 400 0", "pinch needs X Y SCALE, with SCALE above 0 and at most 10"},
        {"pinch 270 400 -2", "pinch needs X Y SCALE, with SCALE above 0 and at most 10"},
        {"pinch 270 400 inf", "pinch needs X Y SCALE, with SCALE above 0 and at most 10"},
        {"wheel", "wheel needs a number of notches"},
        {"wheel up", "wheel needs a number of notches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(Run(c.line));
        EXPECT_EQ(failure_, std::string("gestures.vks:1: ") + c.failure);
    }
    EXPECT_EQ(dragTotals_.updates + panTotals_.updates + scaleTotals_.updates, 0);
}
