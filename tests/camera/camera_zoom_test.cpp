// CameraZoom: a pinch changes the lens of its camera, within the lens limits.
#include "camera/camera_zoom.h"

#include <gtest/gtest.h>

#include <limits>

#include "camera/camera_fixture.h"
#include "engine/input/gesture_service.h"
#include "engine/input/input_queue.h"

namespace {

using engine::GestureRecognizerState;

// Puts the camera and the zoom component on one object and hands CameraZoom a fake recogniser, so
// the lens arithmetic is tested apart from touches and the gesture service.
class CameraZoomTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* object = engine::GameObject::Create("Main Camera");
        camera_ = object->AddComponent<engine::Camera>();
        zoom_ = object->AddComponent<CameraZoom>();
    }
    // Calls the gesture handler directly with the given state and multiplier. No zoom speed takes
    // part here, so the multiplier is just what the handler sees.
    void Pinch(float multiplier, GestureRecognizerState state = GestureRecognizerState::Executing) {
        scale_.Set(state, multiplier);
        zoom_->Gesture_Updated(scale_);
    }

    engine::Camera* camera_ = nullptr;
    CameraZoom* zoom_ = nullptr;
    FakeScale scale_;
};

}  // namespace

TEST_F(CameraZoomTest, APinchChangesTheLensWithinItsLimits) {
    struct Case {
        const char* name;
        bool orthographic;
        float start;
        float multiplier;
        float expected;
    };
    // A NaN compares false with both limits, so clamping alone would not stop it from reaching the
    // lens.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // The change is (1 - multiplier) times the rate: 1.5 gives -0.5 x 3 = -1.5, so 30 becomes
    // 28.5. The limit cases overshoot clearly: 170 + 11 x 3 = 203 is held at 179.9, and 2 - 9 x
    // 0.8 = -5.2 is held at 1.
    const Case cases[] = {
        {"apart narrows the field of view (k = -0.5, 3 degrees per unit)", false, 30, 1.5f, 28.5f},
        {"together widens it", false, 30, 0.5f, 31.5f},
        {"a multiplier of 1 changes nothing", false, 30, 1.0f, 30},
        {"the field of view stops at 179.9", false, 170, -10.0f, 179.9f},
        {"and at 0.1", false, 2, 10.0f, 0.1f},
        {"a multiplier that is not a number changes nothing", false, 30, nan, 30},
        {"apart shrinks an orthographic size (0.8 per unit)", true, 5, 1.5f, 4.6f},
        {"the orthographic size stops at 100", true, 99, -10.0f, 100},
        {"and at 1", true, 2, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conditional on the next line is an lvalue, so the start value goes into the field
        // this mode uses, and the check below reads the same one.
        camera_->orthographic = c.orthographic;
        (c.orthographic ? camera_->orthographicSize : camera_->fieldOfView) = c.start;
        RunFrames(1);
        Pinch(c.multiplier);
        EXPECT_NEAR(c.orthographic ? camera_->orthographicSize : camera_->fieldOfView, c.expected, 1e-4);
    }

    // Reports other than executing leave the lens.
    camera_->orthographic = false;
    camera_->fieldOfView = 30;
    // While executing, a multiplier of 2 would take 30 to 27, so a state that slipped through
    // would show.
    for (auto state : {GestureRecognizerState::Began, GestureRecognizerState::Ended}) Pinch(2.0f, state);
    EXPECT_EQ(camera_->fieldOfView, 30.0f);
}

TEST_F(CameraZoomTest, EachEnableRegistersARecogniserAndDisableRemovesIt) {
    RunFrames(1);
    auto* service = engine::GestureService::Instance();
    // Kept from before the toggle, to show below that enabling again makes a new recogniser
    // instead of registering the old one.
    auto first = zoom_->ScaleGesture;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(service->HasGesture(*first));
    EXPECT_EQ(first->ZoomSpeed, 8.0f);
    EXPECT_EQ(first->MinimumTouches, 2);
    EXPECT_EQ(first->MaximumTouches, 2);
    EXPECT_EQ(zoom_->camera(), camera_);

    zoom_->SetEnabled(false);
    EXPECT_EQ(service->gestureCount(), 0u);
    zoom_->SetEnabled(true);
    EXPECT_EQ(service->gestureCount(), 1u);
    EXPECT_NE(zoom_->ScaleGesture, first);

    // The wheel reaches it through the service: a notch toward the screen magnifies.
    service->SetMouseForTouch(true);
    engine::InputQueue::Get().Push(engine::WheelEvent{{10, 10}, 1.0f});
    RunFrames(1);
    // The lens starts at 30 here. The notch's excess over 1 is multiplied by ZoomSpeed 8 and then
    // by 3 degrees per unit: with a notch scale of 1.1 that is 30 - 0.1 x 8 x 3 = 27.6.
    EXPECT_NEAR(camera_->fieldOfView, 30.0f - (engine::GestureService::kWheelNotchScale - 1.0f) * 8.0f * 3.0f,
                1e-4);
}
