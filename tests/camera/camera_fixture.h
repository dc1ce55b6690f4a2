// CameraRigTest: a camera rig ("Camera Rig" holding the main camera) and a
// plain object carrying CameraControl in place of the character, on an engine
// of its own; and recognisers whose reports a test sets by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>

#include "camera/camera_control.h"
#include "engine/core/time.h"
#include "engine/engine_fixture.h"
#include "engine/input/pan_gesture_recognizer.h"
#include "engine/input/scale_gesture_recognizer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"

// A pan recogniser that reports what the test says.
class FakePan : public engine::PanGestureRecognizer {
public:
    void Set(engine::GestureRecognizerState state, float dx, float dy) {
        deltaX_ = dx;
        deltaY_ = dy;
        Report(state);
    }
};

class FakeScale : public engine::ScaleGestureRecognizer {
public:
    void Set(engine::GestureRecognizerState state, float multiplier) {
        scaleMultiplier_ = multiplier;
        Report(state);
    }
};

class CameraRigTest : public EngineTest {
public:  // for the lambdas of case tables
    void SetUp() override {
        EngineTest::SetUp();
        rig_ = engine::GameObject::Create("Camera Rig");
        camera_ = engine::GameObject::Create("Main Camera", rig_)->AddComponent<engine::Camera>();
        her_ = engine::GameObject::Create("Her");
        control_ = her_->AddComponent<CameraControl>();
    }
    // The component's start, then a preset `distance` in front of her at the
    // first orbit target's height.
    void StartWithPreset(float distance = 10.0f) {
        RunFrames(1);
        control_->SetCamera({0.0f, 0.0f, -distance}, 4.5f, true);
    }

    // One executing update of each gesture, as the recognisers deliver it.
    void Drag(float dx, float dy) {
        pan_.Set(engine::GestureRecognizerState::Executing, dx, dy);
        control_->OneTouchDragGestureUpdated(pan_);
    }
    // A two-finger pan update at the end of a frame of 1/fps seconds.
    void Pan(float dy, int fps) {
        engine::Time::Advance(1.0f / float(fps));
        pan_.Set(engine::GestureRecognizerState::Executing, 0.0f, dy);
        control_->PanGesture_Updated(pan_);
    }
    void Pinch(float multiplier) {
        scale_.Set(engine::GestureRecognizerState::Executing, multiplier);
        control_->ScaleGesture_Updated(scale_);
    }

    glm::vec3 CameraPosition() const { return camera_->transform().position(); }
    glm::vec3 TargetPosition() const { return control_->OrbitTarget->transform().position(); }
    float Distance() const { return glm::length(CameraPosition() - TargetPosition()); }

    // Where the camera stands for a preset straight in front of her (on +z
    // of the target) after `yaw` and `pitch` degrees, at `distance`, with
    // the view raised by `span`: yaw turns clockwise seen from above, a
    // positive pitch raises the camera.
    static glm::vec3 Orbit(float height, float yaw, float pitch, float distance, float span) {
        const float y = glm::radians(yaw), p = glm::radians(pitch);
        return glm::vec3(0.0f, height + span, 0.0f) +
               distance * glm::vec3(std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y));
    }

    engine::GameObject* rig_ = nullptr;
    engine::Camera* camera_ = nullptr;
    engine::GameObject* her_ = nullptr;
    CameraControl* control_ = nullptr;
    FakePan pan_;
    FakeScale scale_;
};

inline void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
