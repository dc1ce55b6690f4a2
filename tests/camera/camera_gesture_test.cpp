// Real input to the camera: SDL's finger, mouse, wheel and trackpad events go
// through the SDL backend, the input queue, the UI and the gesture service
// into CameraControl.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "camera/camera_control.h"
#include "camera/camera_fixture.h"
#include "engine/engine.h"
#include "engine/input/gesture_service.h"
#include "engine/input/input_queue.h"
#include "engine/input/sdl_input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr SDL_TouchID kTouchScreen = 77;  // a device SDL does not know: a touch screen

class CameraGestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineSettings settings;
        settings.window = engine::WindowSettings{kWidth, kHeight, "test", true};
        // The test translates SDL events itself, so nothing else arrives.
        settings.events = engine::PlatformEvents::Ignored;
        engine_ = engine::Engine::Create(std::move(settings));
        ASSERT_NE(engine_, nullptr);
        if (!engine_->window()) GTEST_SKIP() << "no offscreen GL context on this machine";
        ASSERT_EQ(engine_->window()->drawableWidth(), kWidth);
        sdl_ = std::make_unique<engine::SdlInput>(engine_->window()->sdl());

        // A button over the top tenth of the window.
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::ui::Canvas>()->referenceResolution = {kWidth, kHeight};
        canvas->AddComponent<engine::ui::RectTransform>();
        auto* button = engine::GameObject::Create("Button", canvas);
        auto* rect = button->AddComponent<engine::ui::RectTransform>();
        rect->anchorMin = {0.0f, 0.0f};
        rect->anchorMax = {1.0f, 0.1f};
        rect->sizeDelta = {0, 0};
        button->AddComponent<engine::ui::Image>();
        button->AddComponent<engine::ui::Button>();

        auto* rig = engine::GameObject::Create("Camera Rig");
        camera_ = engine::GameObject::Create("Main Camera", rig)->AddComponent<engine::Camera>();
        control_ = engine::GameObject::Create("Her")->AddComponent<CameraControl>();
        engine_->RunFrame();
        control_->SetCamera({0, 0, -10}, 4.5f, true);
    }
    void TearDown() override {
        sdl_.reset();
        engine_.reset();
    }

    void Send(const SDL_Event& event) { sdl_->Translate(event, engine::InputQueue::Get()); }
    // A finger event at window pixel (x, y).
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = kTouchScreen;
        event.tfinger.fingerId = id;
        event.tfinger.x = x / kWidth;
        event.tfinger.y = y / kHeight;
        Send(event);
    }
    void MouseButton(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.which = 0;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        Send(event);
    }
    void MouseMove(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.which = 0;
        event.motion.x = x;
        event.motion.y = y;
        Send(event);
    }
    void Frame() { engine_->RunFrame(); }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::SdlInput> sdl_;
    engine::Camera* camera_ = nullptr;
    CameraControl* control_ = nullptr;
};

}  // namespace

TEST_F(CameraGestureTest, FingersOrbitPanAndPinchTheCamera) {
    // One finger, 40 px to the right over four frames: 20 degrees of yaw.
    Finger(SDL_FINGERDOWN, 1, 270, 500);
    Frame();
    for (int i = 1; i <= 4; ++i) {
        Finger(SDL_FINGERMOTION, 1, 270 + 10.0f * i, 500);
        Frame();
    }
    Finger(SDL_FINGERUP, 1, 310, 500);
    Frame();
    EXPECT_NEAR(control_->UserRotateX_Accum, 20.0f, 1e-3);
    EXPECT_EQ(control_->UserRotateY_Accum, 0.0f);
    ExpectNear(camera_->transform().position(), CameraRigTest::Orbit(4.5f, 20, 0, 10, 0));

    // Two fingers 100 px up over five frames at 30 fps: 100 x 0.3 / 30 = 1 unit of pan.
    Finger(SDL_FINGERDOWN, 2, 220, 600);
    Finger(SDL_FINGERDOWN, 3, 320, 600);
    Frame();
    for (int i = 1; i <= 5; ++i) {
        Finger(SDL_FINGERMOTION, 2, 220, 600 - 20.0f * i);
        Finger(SDL_FINGERMOTION, 3, 320, 600 - 20.0f * i);
        Frame();
    }
    Finger(SDL_FINGERUP, 2, 220, 500);
    Finger(SDL_FINGERUP, 3, 320, 500);
    Frame();
    EXPECT_NEAR(control_->UserSpanHeight, 1.0f, 1e-4);
    EXPECT_NEAR(control_->UserRotateX_Accum, 20.0f, 1e-3);  // the pan did not orbit

    // Two fingers moving apart from 200 px to 300 px: each update dollies by
    // (spread ratio - 1) x zoom speed 3 x zoom scale factor 2.
    Finger(SDL_FINGERDOWN, 4, 170, 600);
    Finger(SDL_FINGERDOWN, 5, 370, 600);
    Frame();
    float expected = 10.0f;
    for (int i = 1; i <= 5; ++i) {
        Finger(SDL_FINGERMOTION, 4, 170 - 10.0f * i, 600);
        Finger(SDL_FINGERMOTION, 5, 370 + 10.0f * i, 600);
        Frame();
        expected -= (float(200 + 20 * i) / float(200 + 20 * (i - 1)) - 1.0f) * 3.0f * 2.0f;
    }
    Finger(SDL_FINGERUP, 4, 120, 600);
    Finger(SDL_FINGERUP, 5, 420, 600);
    Frame();
    EXPECT_NEAR(control_->UserZoom_Accum, expected, 1e-3);
    EXPECT_NEAR(control_->UserSpanHeight, 1.0f, 1e-4);  // the pinch did not pan

    // A drag that starts on the button is the button's.
    Finger(SDL_FINGERDOWN, 6, 270, 40);
    Frame();
    Finger(SDL_FINGERMOTION, 6, 400, 500);
    Frame();
    Finger(SDL_FINGERUP, 6, 400, 500);
    Frame();
    EXPECT_NEAR(control_->UserRotateX_Accum, 20.0f, 1e-3);
}

TEST_F(CameraGestureTest, TheMouseWheelAndTrackpadStandInForFingers) {
    // Left drag: one finger; 30 px down gives a pitch of +7.5.
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 270, 500);
    Frame();
    MouseMove(270, 530);
    Frame();
    MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 270, 530);
    Frame();
    EXPECT_NEAR(control_->UserRotateY_Accum, 7.5f, 1e-4);

    // Right drag: two fingers; 50 px up pans by 50 x 0.3 / 30 = 0.5.
    MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 270, 500);
    Frame();
    MouseMove(270, 450);
    Frame();
    MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 270, 450);
    Frame();
    EXPECT_NEAR(control_->UserSpanHeight, 0.5f, 1e-4);
    EXPECT_NEAR(control_->UserRotateY_Accum, 7.5f, 1e-4);

    // One wheel notch away from the user: 10 x (1.1 - 1) x 3 x 2 nearer.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.which = 0;
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.mouseX = 270;
    wheel.wheel.mouseY = 500;
    Send(wheel);
    Frame();
    const float afterWheel = 10.0f - (engine::GestureService::kWheelNotchScale - 1.0f) * 3.0f * 2.0f;
    EXPECT_NEAR(control_->UserZoom_Accum, afterWheel, 1e-4);

    // A trackpad pinch closing: SDL's spread change of -0.03 is a factor of 1 - 0.03 / 0.15.
    SDL_Event pinch{};
    pinch.type = SDL_MULTIGESTURE;
    pinch.mgesture.touchId = 78;
    pinch.mgesture.dDist = -0.03f;
    pinch.mgesture.numFingers = 2;
    pinch.mgesture.x = 0.5f;
    pinch.mgesture.y = 0.5f;
    Send(pinch);
    Frame();
    EXPECT_NEAR(control_->UserZoom_Accum, afterWheel + 0.2f * 3.0f * 2.0f, 1e-4);

    // The wheel over the button is the UI's.
    wheel.wheel.mouseY = 40;
    Send(wheel);
    Frame();
    EXPECT_NEAR(control_->UserZoom_Accum, afterWheel + 0.2f * 3.0f * 2.0f, 1e-4);
}
