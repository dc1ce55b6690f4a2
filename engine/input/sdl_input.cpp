#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <cmath>

#include "engine/input/input_queue.h"

namespace engine {
namespace {

MouseButton ButtonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        default:
            return MouseButton::Other;
    }
}

bool KeyOf(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_ESCAPE:
            key = Key::Escape;
            return true;
        case SDLK_AC_BACK:
            key = Key::Back;
            return true;
        default:
            return false;
    }
}

// Trackpads and other indirect touch devices move the pointer; their fingers
// are not touches on the window. Their pinches arrive as SDL_MULTIGESTURE.
// Devices SDL does not know (events made by tests) count as touch screens.
bool IsIndirect(SDL_TouchID device) {
    const SDL_TouchDeviceType type = SDL_GetTouchDeviceType(device);
    return type == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || type == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE;
}

// SDL reports a pinch as the change of the fingers' distance from their
// centre in fractions of the device's size; a typical hold on a trackpad is
// this far from the centre, which turns the change into a factor.
constexpr float kTrackpadPinchRadius = 0.15f;

}  // namespace

void SdlInput::Poll(InputQueue& queue) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event, queue);
}

void SdlInput::Translate(const SDL_Event& event, InputQueue& queue) const {
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    if (window_) {
        SDL_GetWindowSize(window_, &pointsW, &pointsH);
        SDL_GL_GetDrawableSize(window_, &pixelsW, &pixelsH);
    }
    // Mouse coordinates are in window points; the UI works in drawable pixels.
    const float sx = pointsW > 0 ? float(pixelsW) / float(pointsW) : 1.0f;
    const float sy = pointsH > 0 ? float(pixelsH) / float(pointsH) : 1.0f;
    // Touch positions are fractions of the window.
    auto finger = [&](PointerPhase phase) {
        return PointerEvent::Touch(phase,
                                   {event.tfinger.x * float(pixelsW), event.tfinger.y * float(pixelsH)},
                                   std::int64_t(event.tfinger.fingerId));
    };
    Key key;
    switch (event.type) {
        case SDL_QUIT:
            queue.Push(WindowEvent{WindowEventKind::CloseRequested});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (KeyOf(event.key.keysym.sym, key))
                queue.Push(KeyEvent{event.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up, key,
                                    event.key.repeat != 0});
            break;
        case SDL_TEXTINPUT:
            queue.Push(TextEvent{event.text.text});
            break;
        // SDL also reports touches as mouse events (which == SDL_TOUCH_MOUSEID);
        // the fingers already carry them.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID)
                queue.Push(PointerEvent::Mouse(
                    event.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                    {float(event.button.x) * sx, float(event.button.y) * sy}, ButtonOf(event.button.button)));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                queue.Push(PointerEvent::Mouse(PointerPhase::Move,
                                               {float(event.motion.x) * sx, float(event.motion.y) * sy},
                                               MouseButton::None));
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID && event.wheel.preciseY != 0.0f) {
                const float notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY
                                                                                      : event.wheel.preciseY;
                queue.Push(
                    WheelEvent{{float(event.wheel.mouseX) * sx, float(event.wheel.mouseY) * sy}, notches});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // SDL_MOUSE_TOUCHID: SDL's copy of the mouse as a finger (mobile
            // defaults); the mouse itself already arrives.
            if (event.tfinger.touchId != SDL_MOUSE_TOUCHID && !IsIndirect(event.tfinger.touchId))
                queue.Push(finger(event.type == SDL_FINGERDOWN     ? PointerPhase::Down
                                  : event.type == SDL_FINGERMOTION ? PointerPhase::Move
                                                                   : PointerPhase::Up));
            break;
        // SDL recognises pinches on every touch device; a touch screen's
        // fingers already reach the gestures as touches.
        case SDL_MULTIGESTURE:
            if (SDL_GetTouchDeviceType(event.mgesture.touchId) != SDL_TOUCH_DEVICE_DIRECT) {
                const float scale = 1.0f + event.mgesture.dDist / kTrackpadPinchRadius;
                glm::vec2 at{event.mgesture.x * float(pixelsW), event.mgesture.y * float(pixelsH)};
                if (IsIndirect(event.mgesture.touchId)) {
                    // A trackpad's centre is on the pad, not the window: the pointer is where it acts.
                    int mouseX = 0, mouseY = 0;
                    SDL_GetMouseState(&mouseX, &mouseY);
                    at = {float(mouseX) * sx, float(mouseY) * sy};
                }
                if (std::isfinite(scale) && scale > 0.0f && event.mgesture.dDist != 0.0f)
                    queue.Push(PinchEvent{at, scale});
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    queue.Push(FocusEvent{true});
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    queue.Push(FocusEvent{false});
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    queue.Push(WindowEvent{WindowEventKind::Resized, pixelsW, pixelsH});
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
