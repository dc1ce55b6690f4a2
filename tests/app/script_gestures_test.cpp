// The script's drag, pinch and wheel: real touches and wheel turns on the
// input queue, seen by the gesture service as a finger and a mouse give them.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>

#include "app/script_runner.h"
#include "app_fixture.h"
#include "camera/camera_control.h"
#include "character/model_handler.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui_system.h"

namespace {

// The script's fingers reach the orbit camera on the character.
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
        ModelHandler* handler = Context()->modelHandler.get();
        ASSERT_NE(handler, nullptr);
        camera_ = handler->cameraControl();
        ASSERT_NE(camera_, nullptr);
        ASSERT_NE(camera_->camera(), nullptr);
    }
    bool Run(const std::string& script) {
        ScriptRunner runner(*app_, "gestures.vks");
        const bool passed = runner.Run(script);
        failure_ = runner.failure();
        return passed;
    }
    float Distance() const {
        return glm::length(camera_->OrbitTarget->transform().position() -
                           camera_->camera()->transform().position());
    }

    CameraControl* camera_ = nullptr;
    std::string failure_;
};

}  // namespace

TEST_F(ScriptGestures, DragPinchAndWheelMoveTheCamera) {
    // One finger orbits: half a degree of yaw a pixel, a quarter of pitch
    // against the finger (30 up the window: y up).
    ASSERT_TRUE(Run("drag 270 400 40 -30")) << failure_;
    EXPECT_NEAR(camera_->UserRotateX_Accum, 20.0f, 1e-3);
    EXPECT_NEAR(camera_->UserRotateY_Accum, -7.5f, 1e-3);
    EXPECT_EQ(camera_->UserSpanHeight, 0.0f);

    // Two and three fingers slide the view up, never turning it.
    float pan = 0.0f;
    for (int fingers : {2, 3}) {
        SCOPED_TRACE(fingers);
        ASSERT_TRUE(Run("drag 270 400 0 -50 " + std::to_string(fingers))) << failure_;
        EXPECT_GT(camera_->UserSpanHeight, pan);
        pan = camera_->UserSpanHeight;
    }
    EXPECT_NEAR(camera_->UserRotateX_Accum, 20.0f, 1e-3);
    EXPECT_NEAR(camera_->UserRotateY_Accum, -7.5f, 1e-3);

    // Fingers apart bring the camera nearer; together, farther. The upper
    // body view stands inside the pinch's range (the whole body stands beyond it).
    ASSERT_TRUE(Run("message CameraModeChange\nmessage CameraModeChange")) << failure_;
    pan = camera_->UserSpanHeight;
    const float start = Distance();
    ASSERT_LT(start, CameraControl::zoomMax);
    ASSERT_TRUE(Run("pinch 270 400 1.5")) << failure_;
    const float nearer = Distance();
    EXPECT_LT(nearer, start);
    EXPECT_NEAR(camera_->UserZoom_Accum, nearer, 1e-3);
    ASSERT_TRUE(Run("pinch 270 400 0.5")) << failure_;
    EXPECT_GT(Distance(), nearer);
    EXPECT_EQ(camera_->UserSpanHeight, pan);  // a pinch does not pan

    const float beforeWheel = Distance();
    ASSERT_TRUE(Run("wheel 2")) << failure_;
    EXPECT_LT(Distance(), beforeWheel);
    EXPECT_GE(Distance(), CameraControl::zoomMin - 1e-3f);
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
    EXPECT_EQ(camera_->UserRotateX_Accum, 0.0f);
    EXPECT_EQ(camera_->UserRotateY_Accum, 0.0f);
    EXPECT_EQ(camera_->UserZoom_Accum, -1.0f);
    EXPECT_EQ(camera_->UserSpanHeight, 0.0f);
}
