// The gesture service: what the recognisers report for fingers, for the
// mouse standing in for them, for the wheel and platform pinches, and what
// they leave to the UI.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/input/gesture_service.h"
#include "engine/input/input_queue.h"
#include "engine/input/pan_gesture_recognizer.h"
#include "engine/input/scale_gesture_recognizer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

using namespace engine;
using enum GestureRecognizerState;

// One report: the state and the measure of the update.
struct Reported {
    GestureRecognizerState state;
    float a = 0;  // DeltaX, or ScaleMultiplier
    float b = 0;  // DeltaY
    bool operator==(const Reported&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reported& r) {
    return out << GestureRecognizerStateName(r.state) << "(" << r.a << ", " << r.b << ")";
}

using Reports = std::vector<Reported>;

template <typename T>
std::shared_ptr<T> Recording(Reports& reports, int minTouches, int maxTouches) {
    auto gesture = std::make_shared<T>();
    gesture->MinimumTouches = minTouches;
    gesture->MaximumTouches = maxTouches;
    gesture->StateUpdated = [&reports](GestureRecognizer& g) {
        if (auto* pan = dynamic_cast<PanGestureRecognizer*>(&g))
            reports.push_back({g.State(), pan->DeltaX(), pan->DeltaY()});
        else if (auto* scale = dynamic_cast<ScaleGestureRecognizer*>(&g))
            reports.push_back({g.State(), scale->ScaleMultiplier(), 0});
    };
    return gesture;
}

// A 400 x 300 window whose top-left quarter is a button; the recorders of a
// one-finger drag, a two- or three-finger pan and a pinch, registered in that order.
class GestureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        loop_.SetUiSize({400, 300});
        auto* root = GameObject::Create("Canvas");
        root->AddComponent<ui::Canvas>()->referenceResolution = {400, 300};
        root->AddComponent<ui::RectTransform>();
        auto* button = GameObject::Create("Button", root);
        auto* rect = button->AddComponent<ui::RectTransform>();
        rect->anchorMin = {0.0f, 0.0f};
        rect->anchorMax = {0.5f, 0.5f};
        rect->sizeDelta = {0, 0};
        button->AddComponent<ui::Image>();
        button->AddComponent<ui::Button>();
        RunFrames(1);

        service_ = GestureService::Instance();
        ASSERT_NE(service_, nullptr);
        drag_ = Recording<PanGestureRecognizer>(dragReports_, 1, 1);
        pan_ = Recording<PanGestureRecognizer>(panReports_, 2, 3);
        scale_ = Recording<ScaleGestureRecognizer>(scaleReports_, 2, 2);
        scale_->ZoomSpeed = 3.0f;
        service_->AddGesture(drag_);
        service_->AddGesture(pan_);
        service_->AddGesture(scale_);
    }

    // One frame with these events.
    void Frame(std::vector<InputEvent> events) {
        for (auto& event : events) InputQueue::Get().Push(std::move(event));
        RunFrames(1);
    }
    static InputEvent Finger(PointerPhase phase, float x, float y, std::int64_t id = 1) {
        return PointerEvent::Touch(phase, {x, y}, id);
    }
    static InputEvent Mouse(PointerPhase phase, float x, float y, MouseButton button) {
        return PointerEvent::Mouse(phase, {x, y}, button);
    }
    void ClearReports() {
        dragReports_.clear();
        panReports_.clear();
        scaleReports_.clear();
    }

    GestureService* service_ = nullptr;
    Reports dragReports_, panReports_, scaleReports_;
    std::shared_ptr<PanGestureRecognizer> drag_, pan_;
    std::shared_ptr<ScaleGestureRecognizer> scale_;
};

}  // namespace

TEST_F(GestureTest, OneFingerDragReportsEveryUpdateWithYUpAndLosesNoMovement) {
    Frame({Finger(PointerPhase::Down, 300, 200)});
    Frame({Finger(PointerPhase::Move, 304, 200)});  // under the threshold: nothing yet
    EXPECT_TRUE(dragReports_.empty());
    Frame({Finger(PointerPhase::Move, 310, 190)});  // 10 right, 10 up since the press
    Frame(
        {Finger(PointerPhase::Move, 320, 190), Finger(PointerPhase::Move, 330, 195)});  // one update a frame
    Frame({});  // no movement: no update
    Frame({Finger(PointerPhase::Up, 330, 195)});
    Frame({});
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, 10, 10}, {Executing, 20, -5}, {Ended}}));
    EXPECT_TRUE(panReports_.empty());
    EXPECT_TRUE(scaleReports_.empty());
    EXPECT_EQ(drag_->State(), Possible);
}

TEST_F(GestureTest, TouchCountsDecideWhichRecogniserRuns) {
    // Two fingers at once: too many for the drag, which waits until both are up.
    Frame({Finger(PointerPhase::Down, 300, 200, 1), Finger(PointerPhase::Down, 340, 200, 2)});
    Frame({Finger(PointerPhase::Move, 300, 180, 1), Finger(PointerPhase::Move, 340, 180, 2)});
    EXPECT_EQ(dragReports_, (Reports{{Failed}}));
    EXPECT_EQ(panReports_, (Reports{{Began}, {Executing, 0, 20}}));
    // A third finger joins: the pan goes on, and the jump of the centroid is
    // no movement. Three touches are too many for the pinch.
    Frame({Finger(PointerPhase::Down, 320, 100, 3)});
    Frame({Finger(PointerPhase::Move, 300, 170, 1), Finger(PointerPhase::Move, 340, 170, 2),
           Finger(PointerPhase::Move, 320, 90, 3)});
    // Down to one finger: the pan ends and the finger left does not start a drag.
    Frame({Finger(PointerPhase::Up, 300, 170, 1), Finger(PointerPhase::Up, 340, 170, 2)});
    Frame({Finger(PointerPhase::Move, 380, 40, 3)});
    Frame({Finger(PointerPhase::Up, 380, 40, 3)});
    EXPECT_EQ(panReports_, (Reports{{Began}, {Executing, 0, 20}, {Executing, 0, 10}, {Ended}}));
    EXPECT_EQ(dragReports_, (Reports{{Failed}}));
    EXPECT_EQ(scaleReports_, (Reports{{Failed, 1}}));

    // Afterwards a single finger drags again.
    ClearReports();
    Frame({Finger(PointerPhase::Down, 300, 200, 4)});
    Frame({Finger(PointerPhase::Move, 280, 200, 4)});
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, -20, 0}}));
}

TEST_F(GestureTest, APinchRunsAloneAndReportsItsMultiplierWithTheZoomSpeed) {
    Frame({Finger(PointerPhase::Down, 250, 200, 1), Finger(PointerPhase::Down, 350, 200, 2)});
    // 100 px apart -> 120 (moving symmetrically, the centroid stays), then 120 -> 108.
    Frame({Finger(PointerPhase::Move, 240, 200, 1), Finger(PointerPhase::Move, 360, 200, 2)});
    Frame({Finger(PointerPhase::Move, 246, 200, 1), Finger(PointerPhase::Move, 354, 200, 2)});
    // While the pinch runs, the centroid's movement is not a pan: an update
    // of the pinch that leaves the spread.
    Frame({Finger(PointerPhase::Move, 246, 150, 1), Finger(PointerPhase::Move, 354, 150, 2)});
    ASSERT_EQ(scaleReports_.size(), 4u);
    EXPECT_EQ(scaleReports_[0], (Reported{Began, 1}));
    EXPECT_EQ(scaleReports_[1].state, Executing);
    EXPECT_NEAR(scaleReports_[1].a, 1.0f + 0.2f * 3.0f, 1e-5);
    EXPECT_NEAR(scaleReports_[2].a, 1.0f - 0.1f * 3.0f, 1e-5);
    EXPECT_EQ(scaleReports_[3], (Reported{Executing, 1}));
    EXPECT_TRUE(panReports_.empty());
    EXPECT_EQ(dragReports_, (Reports{{Failed}}));
}

TEST_F(GestureTest, TouchesThatPressedTheUiAreTheUis) {
    // On the button (top-left quarter): the UI takes the press, and the
    // finger stays the UI's when it leaves the button.
    Frame({Finger(PointerPhase::Down, 100, 50)});
    Frame({Finger(PointerPhase::Move, 150, 50)});
    Frame({Finger(PointerPhase::Move, 300, 250)});
    Frame({Finger(PointerPhase::Up, 300, 250)});
    EXPECT_TRUE(dragReports_.empty());

    // A drag that starts on nothing goes on over the button.
    Frame({Finger(PointerPhase::Down, 300, 250)});
    Frame({Finger(PointerPhase::Move, 100, 50)});
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, -200, 200}}));
    Frame({Finger(PointerPhase::Up, 100, 50)});

    // While one finger holds the button, another one drags on its own.
    ClearReports();
    Frame({Finger(PointerPhase::Down, 100, 50, 1), Finger(PointerPhase::Down, 300, 250, 2)});
    Frame({Finger(PointerPhase::Move, 310, 250, 2)});
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, 10, 0}}));
    EXPECT_TRUE(panReports_.empty());
}

TEST_F(GestureTest, TheMouseStandsInForTouchesOnlyWhenSwitchedOn) {
    auto leftDrag = [&] {
        Frame({Mouse(PointerPhase::Down, 300, 200, MouseButton::Left)});
        Frame({Mouse(PointerPhase::Move, 300, 230, MouseButton::None)});
        Frame({Mouse(PointerPhase::Up, 300, 230, MouseButton::Left)});
    };
    leftDrag();
    Frame({WheelEvent{{300, 200}, 1.0f}});
    EXPECT_TRUE(dragReports_.empty());
    EXPECT_TRUE(scaleReports_.empty());

    service_->SetMouseForTouch(true);
    leftDrag();
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, 0, -30}, {Ended}}));

    // Right and middle drags are two fingers moving together.
    for (MouseButton button : {MouseButton::Right, MouseButton::Middle}) {
        SCOPED_TRACE(button == MouseButton::Right ? "right" : "middle");
        ClearReports();
        Frame({Mouse(PointerPhase::Down, 300, 200, button)});
        Frame({Mouse(PointerPhase::Move, 290, 160, MouseButton::None)});
        Frame({Mouse(PointerPhase::Up, 290, 160, button)});
        Frame({});
        EXPECT_EQ(panReports_, (Reports{{Began}, {Executing, -10, 40}, {Ended}}));
        EXPECT_EQ(dragReports_, (Reports{{Failed}}));
        EXPECT_TRUE(scaleReports_.empty());
    }

    // A left press on the button is the UI's, as a finger's is.
    ClearReports();
    Frame({Mouse(PointerPhase::Down, 100, 50, MouseButton::Left)});
    Frame({Mouse(PointerPhase::Move, 300, 250, MouseButton::None)});
    Frame({Mouse(PointerPhase::Up, 300, 250, MouseButton::Left)});
    EXPECT_TRUE(dragReports_.empty());
}

TEST_F(GestureTest, TheWheelAndTrackpadPinchesAreOneUpdatePinches) {
    service_->SetMouseForTouch(true);
    Frame({WheelEvent{{300, 200}, 1.0f}});
    ASSERT_EQ(scaleReports_.size(), 3u);
    EXPECT_EQ(scaleReports_[0], (Reported{Began, 1}));
    EXPECT_EQ(scaleReports_[1].state, Executing);
    EXPECT_NEAR(scaleReports_[1].a, 1.0f + (GestureService::kWheelNotchScale - 1.0f) * 3.0f, 1e-5);
    EXPECT_EQ(scaleReports_[2], (Reported{Ended, 1}));

    // Two notches toward the user in one frame, then a trackpad pinch closing by a fifth.
    ClearReports();
    Frame({WheelEvent{{300, 200}, -1.0f}, WheelEvent{{300, 200}, -1.0f}});
    Frame({PinchEvent{{300, 200}, 0.8f}});
    ASSERT_EQ(scaleReports_.size(), 6u);
    EXPECT_NEAR(scaleReports_[1].a, 1.0f + (std::pow(1.1f, -2.0f) - 1.0f) * 3.0f, 1e-5);
    EXPECT_NEAR(scaleReports_[4].a, 1.0f - 0.2f * 3.0f, 1e-5);

    // Over the UI, and values that are no scale, nothing.
    ClearReports();
    constexpr float inf = std::numeric_limits<float>::infinity();
    Frame({WheelEvent{{100, 50}, 1.0f}, PinchEvent{{100, 50}, 1.5f}});
    Frame(
        {WheelEvent{{300, 200}, inf}, PinchEvent{{300, 200}, std::nanf("")}, PinchEvent{{300, 200}, -2.0f}});
    Frame({WheelEvent{{300, 200}, -inf}, PinchEvent{{300, 200}, inf}});
    EXPECT_TRUE(scaleReports_.empty());
    EXPECT_TRUE(dragReports_.empty());
}

TEST_F(GestureTest, RemovedRecognisersHearNothingAndLostFocusCancels) {
    // A recogniser that removes itself from inside its own callback.
    Reports selfRemoving;
    auto once = Recording<PanGestureRecognizer>(selfRemoving, 1, 1);
    auto record = once->StateUpdated;
    once->StateUpdated = [&, record](GestureRecognizer& g) {
        record(g);
        if (g.IsExecuting()) service_->RemoveGesture(once);
    };
    service_->RemoveGesture(drag_);
    service_->AddGesture(once);
    service_->AddGesture(once);  // twice is once
    EXPECT_EQ(service_->gestureCount(), 3u);
    EXPECT_FALSE(service_->HasGesture(*drag_));

    Frame({Finger(PointerPhase::Down, 300, 200)});
    Frame({Finger(PointerPhase::Move, 320, 200)});
    Frame({Finger(PointerPhase::Move, 340, 200)});
    Frame({Finger(PointerPhase::Up, 340, 200)});
    EXPECT_TRUE(dragReports_.empty());
    EXPECT_EQ(selfRemoving, (Reports{{Began}, {Executing, 20, 0}}));
    EXPECT_FALSE(service_->HasGesture(*once));

    // Focus lost in the middle of a pan: cancelled, and the lifts that never
    // come leave no touches behind.
    Frame({Finger(PointerPhase::Down, 300, 200, 1), Finger(PointerPhase::Down, 340, 200, 2)});
    Frame({Finger(PointerPhase::Move, 300, 220, 1), Finger(PointerPhase::Move, 340, 220, 2)});
    Frame({FocusEvent{false}});
    EXPECT_EQ(panReports_, (Reports{{Began}, {Executing, 0, -20}, {Cancelled}}));
    service_->AddGesture(drag_);
    Frame({FocusEvent{true}, Finger(PointerPhase::Down, 300, 200, 5)});
    Frame({Finger(PointerPhase::Move, 300, 230, 5)});
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, 0, -30}}));
}

TEST_F(GestureTest, TouchesAtPointsThatAreNotFiniteAreNoTouches) {
    const float nan = std::nanf("");
    Frame({Finger(PointerPhase::Down, nan, 200)});
    Frame({Finger(PointerPhase::Move, 320, nan)});
    Frame({Finger(PointerPhase::Down, 300, 200, 2)});
    Frame({Finger(PointerPhase::Move, std::numeric_limits<float>::infinity(), 200, 2)});
    Frame({Finger(PointerPhase::Move, 310, 200, 2)});
    EXPECT_EQ(dragReports_, (Reports{{Began}, {Executing, 10, 0}}));
}
