// CameraControl: the gesture handlers with their clamps, the presets with and
// without the user's offsets, nested framings (push and pop), unusable presets, the first
// initialisation, tuning mode and the scene settings.
#include "camera/camera_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "camera/camera_components.h"
#include "camera/camera_fixture.h"
#include "engine/core/time.h"
#include "engine/input/gesture_service.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"
#include "support/log_capture.h"

namespace {

using engine::GestureRecognizerState;
// NaN compares false with every bound, so a clamp or range test written with < and > can let it
// through. The rows that use it need an explicit finiteness check in the code under test.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The scripts of the first test take a CameraRigTest& and reach control_, Drag, Pan and Pinch
// through it. These must be public there, since a derived class cannot reach protected members
// through a reference to its base.
class CameraControlTest : public CameraRigTest {};

}  // namespace

// Every row runs on the same rig: a resetting preset gives it a known start, the script acts, then
// the state and the resulting pose are compared with the row's numbers.
TEST_F(CameraControlTest, GesturesAndPresetsMoveTheCameraAsTheirRulesSay) {
    using Act = std::function<void(CameraRigTest&)>;
    // A zoom of -1 means the user has not pinched, and distance is then the preset's own.
    // Otherwise zoom is itself the distance from the target, so the two columns agree.
    struct Case {
        const char* name;
        float presetDistance;  // the preset that starts the case: straight in front, at height 4.5
        Act act;
        // The state afterwards, and where the camera is.
        float yaw, pitch, zoom, span;
        // The height is that of the preset alone. The pan in span is added to it when the expected
        // target is worked out, so a row with height 4.5 and span 1 looks at 5.5.
        float distance, height;
    };
    // The values are captured by copy because the parameters are gone once the factory returns. A
    // pixel to the right gives half a degree of yaw and a pixel down takes a quarter degree of
    // pitch, so drag(40, -20) gives yaw 20 and pitch 5.
    auto drag = [](float dx, float dy) { return [=](CameraRigTest& t) { t.Drag(dx, dy); }; };
    // The acts are copied into a vector because the array behind an initializer_list dies with the
    // expression that made it, while the returned script runs much later.
    auto steps = [](std::initializer_list<Act> acts) {
        return [list = std::vector<Act>(acts)](CameraRigTest& t) {
            for (auto& act : list) act(t);
        };
    };
    // This goes straight to PerformPan with a distance in world units, so neither the gesture
    // state nor the frame time plays a part, unlike panUpdate below.
    auto pan = [](float d) { return [=](CameraRigTest& t) { t.control_->PerformPan(d); }; };
    // The movement is pixels times frame time times 0.3: 10 px at 30 fps gives 0.1, while 5 px at
    // 60 fps gives 0.025, so two such frames reach just 0.05.
    auto panUpdate = [](float dy, int fps) { return [=](CameraRigTest& t) { t.Pan(dy, fps); }; };
    // A multiplier m becomes a step a = (m - 1) x 2, held between -4 and 4, and a is taken off the
    // distance. So 1.5 from 10 gives 9, and 3.31 asks for 4.62 but gets 4 and ends on 6.
    auto pinch = [](float m) { return [=](CameraRigTest& t) { t.Pinch(m); }; };
    // SetCamera takes the vector from the camera to its target, hence the minus sign: a distance
    // of 10 puts the camera at z = +10, looking towards -z.
    auto preset = [](float distance, float height, bool reset) {
        return [=](CameraRigTest& t) { t.control_->SetCamera({0, 0, -distance}, height, reset); };
    };
    // Yaw 20, pitch 5, pinched to 9, panned up by 1.
    const Act offsets = steps({drag(40, -20), pinch(1.5f), pan(1.0f)});
    // A kept pinch is an absolute distance, not a change to the preset: with offsets in place, a
    // preset at 12 without reset is still seen from 9. The rows that push also pop as often, so no
    // pushed view is left for the next row.
    const Case cases[] = {
        {"a drag of 40 px to the right adds 20 degrees of yaw", 10, drag(40, 0), 20, 0, -1, 0, 10, 4.5f},
        {"yaw keeps accumulating over full turns", 10, steps({drag(400, 0), drag(400, 0)}), 400, 0, -1, 0, 10,
         4.5f},
        {"from a pitch of 18 a drag down of 16 asks for 4 degrees and gets 2", 10,
         steps({drag(0, -72), drag(0, -16)}), 0, 20, -1, 0, 10, 4.5f},
        {"at the pitch limit further downward drags change nothing", 10,
         steps({drag(0, -72), drag(0, -16), drag(0, -40)}), 0, 20, -1, 0, 10, 4.5f},
        {"reversing the finger leaves the limit", 10, steps({drag(0, -80), drag(0, -40), drag(0, 8)}), 0, 18,
         -1, 0, 10, 4.5f},
        {"the pitch stops at -20 the other way", 10, drag(0, 100), 0, -20, -1, 0, 10, 4.5f},
        {"from a pan of 2.4 a step of 0.3 moves by 0.1 and leaves 2.5", 10, steps({pan(2.4f), pan(0.3f)}), 0,
         0, -1, 2.5f, 10, 4.5f},
        {"the pan stops at -1.5 going down", 10, pan(-2.0f), 0, 0, -1, -1.5f, 10, 4.5f},
        {"at 30 fps a pan update of 10 px moves the view up by 0.1", 10, panUpdate(10, 30), 0, 0, -1, 0.1f,
         10, 4.5f},
        {"the same movement over more, shorter frames moves it less", 10,
         steps({panUpdate(5, 60), panUpdate(5, 60)}), 0, 0, -1, 0.05f, 10, 4.5f},
        {"at 17 a pinch step of a = -2 ends exactly on 18", 17, pinch(0.0f), 0, 0, 18, 0, 18, 4.5f},
        {"at 5.5 a pinch step of a = +1 ends exactly on 4.8", 5.5f, pinch(1.5f), 0, 0, 4.8f, 0, 4.8f, 4.5f},
        {"from 25 away the first step out jumps in to 18", 25, pinch(0.5f), 0, 0, 18, 0, 18, 4.5f},
        {"from 25 away a step in moves by a", 25, pinch(1.5f), 0, 0, 24, 0, 24, 4.5f},
        // A wheel spun six notches in a frame reports 1 + (1.1^6 - 1) x 3, about 3.3.
        {"a multiplier of 3 or more zooms in by the most one step may (a = 4)", 10, pinch(3.31f), 0, 0, 6, 0,
         6, 4.5f},
        {"one of -1 or less zooms out by as much", 10, pinch(-3.0f), 0, 0, 14, 0, 14, 4.5f},
        {"a clamped step still stops on the limits", 6, pinch(7.0f), 0, 0, 4.8f, 0, 4.8f, 4.5f},
        {"deltas and multipliers that are not finite are ignored", 10,
         steps({drag(kNan, 10), drag(kInf, 0), drag(0, -kInf), panUpdate(kNan, 30), panUpdate(kInf, 30),
                pan(kNan), pinch(kNan), pinch(kInf)}),
         0, 0, -1, 0, 10, 4.5f},
        {"a preset without reset keeps every offset on the new view", 10,
         steps({offsets, preset(12, 5.0f, false)}), 20, 5, 9, 1, 9, 5.0f},
        {"a preset with reset clears them", 10, steps({offsets, preset(12, 5.0f, true)}), 0, 0, -1, 0, 12,
         5.0f},
        {"a preset kept twice raises the view once", 10,
         steps({offsets, preset(12, 5.0f, false), preset(12, 5.0f, false)}), 20, 5, 9, 1, 9, 5.0f},
        {"push, then presets and gestures, then pop gives back the pushed view", 10,
         steps({offsets, [](CameraRigTest& t) { t.control_->PushCamera(); }, preset(14, 6.0f, true),
                drag(100, 30), pinch(0.5f), pan(-1.0f), preset(8, 7.0f, false),
                [](CameraRigTest& t) { t.control_->PopCamera(); }}),
         20, 5, 9, 1, 9, 4.5f},
        {"framings nest: the inner pop gives back the inner view, the outer pop the first", 10,
         steps({offsets, [](CameraRigTest& t) { t.control_->PushCamera(); }, preset(14, 6.0f, true),
                [](CameraRigTest& t) { t.control_->PushCamera(); }, preset(8, 7.0f, true), drag(60, 0),
                [](CameraRigTest& t) { t.control_->PopCamera(); },
                [](CameraRigTest& t) { EXPECT_NEAR(t.Distance(), 14.0f, 1e-4); },
                [](CameraRigTest& t) { t.control_->PopCamera(); }}),
         20, 5, 9, 1, 9, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFrames(1);  // the first time: Start
        // The reset is what separates the rows: it clears the yaw, pitch, zoom and pan that the
        // previous one left on the shared control.
        control_->SetCamera({0, 0, -c.presetDistance}, 4.5f, true);
        c.act(*this);
        EXPECT_NEAR(control_->UserRotateX_Accum, c.yaw, 1e-4);
        EXPECT_NEAR(control_->UserRotateY_Accum, c.pitch, 1e-4);
        EXPECT_NEAR(control_->UserZoom_Accum, c.zoom, 1e-4);
        EXPECT_NEAR(control_->UserSpanHeight, c.span, 1e-5);
        // Limits are landed on exactly.
        for (float limit : {CameraControl::RotateUpLimit, CameraControl::RotateDownLimit}) {
            // The comparison above would accept 19.99999. At a limit the stored value has to be
            // the limit itself, so that a further drag the same way adds nothing.
            if (c.pitch == limit) {
                EXPECT_EQ(control_->UserRotateY_Accum, limit);
            }
        }
        for (float limit : {CameraControl::zoomMin, CameraControl::zoomMax}) {
            if (c.zoom == limit) {
                EXPECT_EQ(control_->UserZoom_Accum, limit);
            }
        }
        // This is the row that pans by 2.4 and then 0.3: the sum of 2.7 must be cut to exactly
        // 2.5.
        if (c.span == CameraControl::maxPanValue) {
            EXPECT_EQ(control_->UserSpanHeight, c.span);
        }

        // The expected position is worked out from the row's numbers and not from the control's
        // fields, so a mistake in turning correct state into a pose still shows.
        ExpectNear(CameraPosition(), Orbit(c.height, c.yaw, c.pitch, c.distance, c.span));
        ExpectNear(TargetPosition(), {0.0f, c.height + c.span, 0.0f});
        // The rig carries the pan, once; the camera looks at the target.
        EXPECT_NEAR(rig_->transform().position().y, c.span, 1e-4);
        ExpectNear(camera_->transform().forward(), glm::normalize(TargetPosition() - CameraPosition()),
                   1e-4f);
    }
}

// Executing is the one state left out of the list. The deltas are large enough to show: 40 px
// would turn the view by 20 degrees if a handler ignored the state.
TEST_F(CameraControlTest, OnlyTheExecutingStateMovesTheCamera) {
    StartWithPreset();
    const glm::vec3 before = CameraPosition();
    for (auto state :
         {GestureRecognizerState::Possible, GestureRecognizerState::Began, GestureRecognizerState::Ended,
          GestureRecognizerState::Cancelled, GestureRecognizerState::Failed}) {
        SCOPED_TRACE(engine::GestureRecognizerStateName(state));
        pan_.Set(state, 40, 30);
        control_->OneTouchDragGestureUpdated(pan_);
        control_->PanGesture_Updated(pan_);
        scale_.Set(state, 1.5f);
        control_->ScaleGesture_Updated(scale_);
    }
    // With a tolerance of zero the position must be unchanged to the last bit, so even a
    // recalculation that rounds differently fails.
    ExpectNear(CameraPosition(), before, 0.0f);
    EXPECT_EQ(control_->UserRotateX_Accum, 0.0f);
    EXPECT_EQ(control_->UserZoom_Accum, -1.0f);
    EXPECT_EQ(control_->UserSpanHeight, 0.0f);
}

TEST_F(CameraControlTest, UnusablePresetsAreLoggedAndKeepTheView) {
    StartWithPreset();
    // The drag gives the view a yaw of 20 before the bad presets arrive. Without it, a preset that
    // was refused but still cleared the offsets would go unnoticed.
    Drag(40, -20);
    const glm::vec3 camera = CameraPosition();
    const glm::vec3 target = TargetPosition();
    struct Case {
        const char* name;
        glm::vec3 dist;
        float height;
    };
    // The last two rows keep a usable distance, so it is the height alone that can get them
    // refused.
    const Case cases[] = {
        {"zero distance (a preset with no values)", {0, 0, 0}, 0.0f},
        {"inside her", {0, 0.5f, -1.0f}, 4.5f},
        {"not a number", {kNan, 0, -10}, 4.5f},
        {"infinitely far", {0, 0, -kInf}, 4.5f},
        {"past the far plane", {0, 0, -500}, 4.5f},
        {"height not a number", {0, 0, -10}, kNan},
        {"height past the far plane", {0, 0, -10}, 1e6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row starts the count at zero, so the expected 1 means one message
        // per refused call.
        test_support::LogCapture log(test_support::LogCapture::ErrorsOnly());
        control_->SetCamera(c.dist, c.height, true);
        EXPECT_EQ(log.CountContaining("cannot frame the character; the view is kept"), 1);
        ExpectNear(CameraPosition(), camera, 0.0f);
        ExpectNear(TargetPosition(), target, 0.0f);
        // DistFromTarget keeps the preset's vector without the user's yaw, so it still reads (0,
        // 0, -10) although the camera stands 20 degrees round.
        ExpectNear(control_->DistFromTarget, {0, 0, -10}, 0.0f);
        EXPECT_EQ(control_->OrbiterHeight, 4.5f);
        EXPECT_EQ(control_->UserRotateX_Accum, 20.0f);  // not reset either
    }

    // A pop with nothing pushed keeps the view and the offsets.
    test_support::LogCapture log(test_support::LogCapture::ErrorsOnly());
    control_->UserRotateX_Accum = 20.0f;
    control_->PopCamera();
    EXPECT_EQ(log.Count("CameraControl.PopCamera : no view was pushed; the view is kept"), 1);
    ExpectNear(CameraPosition(), camera, 0.0f);
    EXPECT_EQ(control_->UserRotateX_Accum, 20.0f);
}

TEST_F(CameraControlTest, TheFirstPresetMayComeBeforeStartAndInitialisesOnce) {
    // Before its first frame: SetCamera initialises.
    EXPECT_FALSE(control_->isInitDone);
    // The camera stands at the target minus this vector: the target is at (0, 6, 0), and taking
    // away (0, -1, -12) gives (0, 7, 12).
    control_->SetCamera({0, -1, -12}, 6.0f, true);
    ASSERT_TRUE(control_->isInitDone);
    EXPECT_EQ(control_->Orbiter.get(), rig_);
    ASSERT_TRUE(control_->OrbitTarget);
    EXPECT_EQ(control_->OrbitTarget->name(), "cameraOrbitTarget");
    ExpectNear(CameraPosition(), {0, 7, 12});
    ExpectNear(TargetPosition(), {0, 6, 0});

    // Start then makes the recognisers and switches the mouse on, and makes no second target.
    RunFrames(1);
    // Roots are counted rather than looked up by name, because a lookup would succeed just as well
    // if Start had made a second target.
    int targets = 0;
    engine::World::Get().ForEachRoot(
        [&](engine::GameObject* root) { targets += root->name() == "cameraOrbitTarget"; });
    EXPECT_EQ(targets, 1);
    auto* service = engine::GestureService::Instance();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->MouseForTouch());
    // The touch ranges overlap on purpose of the check: two fingers satisfy both the pan, which
    // takes two or three, and the pinch, which takes exactly two. One finger fits the drag alone.
    struct Limits {
        engine::GestureRecognizer* gesture;
        int min, max;
    };
    for (const Limits& l :
         {Limits{control_->DragGesture.get(), 1, 1}, Limits{control_->PanGesture.get(), 2, 3},
          Limits{control_->ScaleGesture.get(), 2, 2}}) {
        ASSERT_NE(l.gesture, nullptr);
        EXPECT_TRUE(service->HasGesture(*l.gesture));
        EXPECT_EQ(l.gesture->MinimumTouches, l.min);
        EXPECT_EQ(l.gesture->MaximumTouches, l.max);
    }
    EXPECT_EQ(control_->ScaleGesture->ZoomSpeed, 3.0f);
    ExpectNear(CameraPosition(), {0, 7, 12});  // Start does not move the camera

    // Destroyed: the recognisers leave the service and the target goes.
    auto drag = control_->DragGesture;
    // control_ must not be used once the object is gone. The drag recogniser's handle was copied
    // out beforehand, so the service can still be asked about it.
    engine::GameObject::Destroy(her_);
    RunFrames(1);
    EXPECT_FALSE(service->HasGesture(*drag));
    // The check on the drag covers one recogniser; a count of zero shows that the pan and the
    // pinch have left as well.
    EXPECT_EQ(service->gestureCount(), 0u);
    EXPECT_EQ(engine::World::Get().Find("cameraOrbitTarget"), nullptr);
}

TEST_F(CameraControlTest, TheFirstOrbitTargetStandsAtItsStartHeight) {
    RunFrames(1);
    ExpectNear(TargetPosition(), CameraControl::kFirstOrbitTargetPosition, 0.0f);
}

TEST_F(CameraControlTest, TuningModeOverridesGesturesAndOffLeavesEveryFrameUntouched) {
    StartWithPreset();
    Drag(30, 10);
    const glm::vec3 placed = CameraPosition();
    // Ten idle frames with no tolerance show that the control does not rewrite or slowly drift the
    // pose while tuning is off.
    RunFrames(10);  // no input, tuning off
    ExpectNear(CameraPosition(), placed, 0.0f);

    control_->bChange = true;
    control_->testOrbitTargetHeight = 3.0f;
    // This is a camera-to-target vector like a preset's: from a target at height 3, the camera
    // comes to y = 3 + 2 = 5 and z = 8.
    control_->testOrbitPos = {0, -2, -8};
    RunFrames(1);
    ExpectNear(TargetPosition(), {0, 3, 0});
    ExpectNear(CameraPosition(), {0, 5, 8});
    // This would be 50 degrees of yaw in normal use. The next frame must put the camera back where
    // the tuning fields say.
    Drag(100, 0);
    RunFrames(1);
    ExpectNear(CameraPosition(), {0, 5, 8});
    ExpectNear(camera_->transform().forward(), glm::normalize(glm::vec3(0, -2, -8)), 1e-4f);
}

TEST_F(CameraControlTest, SceneSettingsAreReadAndWrongKindsKeepTheirValues) {
    RegisterCameraComponents();
    // The first component mixes good and bad settings: a string for a number, a number for a bool
    // and two numbers for a vector of three. The whole number 6 is accepted for a float. The
    // second shows the same bool and vector read correctly.
    const auto scene = nlohmann::json::parse(R"({"objects": [{"name": "Girl", "components": [
        {"type": "CameraControl", "OrbitYPanSpeed": 2.5, "zoomScaleFactor": "fast", "bChange": 1,
         "testOrbitTargetHeight": 6, "testOrbitPos": [1, 2]},
        {"type": "CameraControl", "testOrbitPos": [0, -4, -9], "bChange": true}]}]})");
    test_support::LogCapture log(test_support::LogCapture::ErrorsOnly());
    engine::SceneReader reader("settings");
    auto roots = reader.Build(scene);
    ASSERT_EQ(roots.size(), 1u);
    auto controls = roots[0]->GetComponents<CameraControl>();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0]->OrbitYPanSpeed, 2.5f);
    EXPECT_EQ(controls[0]->zoomScaleFactor, 2.0f);
    EXPECT_FALSE(controls[0]->bChange);
    EXPECT_EQ(controls[0]->testOrbitTargetHeight, 6.0f);
    ExpectNear(controls[0]->testOrbitPos, {0, -5, -6}, 0.0f);
    // One message for each of the three bad settings; the good ones beside them in the same
    // component are still applied.
    EXPECT_EQ(log.CountContaining("CameraControl : setting"), 3);
    EXPECT_TRUE(controls[1]->bChange);
    ExpectNear(controls[1]->testOrbitPos, {0, -4, -9}, 0.0f);
}

TEST(CameraControlAlone, WithoutAMainCameraItLogsAndMovesNothing) {
    // The variable may share its name with the namespace: a name before :: is looked up among
    // namespaces and types only, so engine::World below still means the namespace.
    auto engine = engine::Engine::Create({});
    ASSERT_NE(engine, nullptr);
    test_support::LogCapture log(test_support::LogCapture::ErrorsOnly());
    auto* control = engine::GameObject::Create("Her")->AddComponent<CameraControl>();
    engine->RunFrame();
    EXPECT_FALSE(control->isInitDone);
    EXPECT_EQ(log.Count("CameraControl : no main camera to orbit"), 1);
    // Asking again after the failed start must store nothing either: DistFromTarget keeps its
    // initial (1, 1, 1) below.
    control->SetCamera({0, 0, -10}, 4.5f, true);
    FakePan pan;
    pan.Set(engine::GestureRecognizerState::Executing, 40, 0);
    control->OneTouchDragGestureUpdated(pan);
    control->PerformPan(1.0f);
    EXPECT_EQ(control->UserRotateX_Accum, 0.0f);
    EXPECT_EQ(control->UserSpanHeight, 0.0f);
    EXPECT_EQ(control->DistFromTarget, glm::vec3(1, 1, 1));
    EXPECT_EQ(engine::World::Get().Find("cameraOrbitTarget"), nullptr);
}

TEST_F(CameraControlTest, ASavedViewBecomesTheOrbitsOwnStateAndAPoseThatIsNoViewIsNeverApplied) {
    // No catalogue here: the view stands on its own, its pivot where it meets the axis.
    StartWithPreset();
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::quat rotation;
    };
    // glm takes w first, so this is the identity rotation.
    const glm::quat plain(1, 0, 0, 0);  // looking along +z
    // The last row has a valid pose, but from z = 12 looking along +z the line of sight runs away
    // from the vertical axis, so there is no pivot in front of the camera.
    const Case refused[] = {
        {"a rotation of no length", {0, 6, -12}, glm::quat(0, 0, 0, 0)},
        {"a rotation that is not a number", {0, 6, -12}, glm::quat(kNan, 0, 0, 1)},
        {"a position that is not a number", {0, kInf, -12}, plain},
        {"looking away from the axis", {0, 6, 12}, plain},
    };
    const glm::vec3 camera = CameraPosition();
    const glm::vec3 forward = camera_->transform().forward();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        test_support::LogCapture log(test_support::LogCapture::ErrorsOnly());
        // The call is static and names no control, so it has to find the one in the scene by
        // itself.
        EXPECT_FALSE(CameraControl::ApplySavedView(c.position, c.rotation));
        EXPECT_EQ(log.Texts().size(), 1u);
        ExpectNear(CameraPosition(), camera, 0.0f);
        ExpectNear(camera_->transform().forward(), forward, 0.0f);
    }

    // 30 away: the pinch's farthest is 18, so the view is brought to 18 along its line.
    ASSERT_TRUE(CameraControl::ApplySavedView({0, 6, -30}, glm::quat(2, 0, 0, 0)));  // any length
    // The line of sight from (0, 6, -30) along +z meets the axis at (0, 6, 0), and that point
    // becomes the pivot.
    ExpectNear(TargetPosition(), {0, 6, 0}, 1e-4f);
    ExpectNear(CameraPosition(), {0, 6, -18}, 1e-4f);
    EXPECT_EQ(control_->SavedViewPreset(), -1);
    // The 18 is taken as the view's own distance and not as a pinch by the user, so the zoom still
    // reads as unset.
    EXPECT_EQ(control_->UserZoom_Accum, -1.0f);
    // A step of a = 1 from 18 gives 17, which shows that gestures carry on from the applied view
    // and not from the earlier preset at 10.
    Pinch(1.5f);
    EXPECT_NEAR(Distance(), 17.0f, 1e-4f);
}
