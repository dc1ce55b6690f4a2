/*
 * Drains SDL's event queue and turns the events the engine cares about into entries on the
 * InputQueue, in the order SDL delivers them. Poll runs the loop and Translate handles a single
 * event, keeping nothing between calls but the window pointer. Window and drawable sizes are read
 * again for each event, so pointer positions follow a resize or a change of display density
 * without a cached scale.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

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

// Returns false and leaves key unset for a key the engine does not name, so the result must be
// checked before key is read.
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

}  // namespace

// SDL_PollEvent also pumps the platform's own events, so this belongs on the thread that
// initialised SDL video.
void SdlInput::Poll(InputQueue& queue) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event, queue);
}

void SdlInput::Translate(const SDL_Event& event, InputQueue& queue) const {
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    // Without a window the sizes stay 0, and the mouse scale below falls back to 1 instead of
    // dividing by zero.
    if (window_) {
        SDL_GetWindowSize(window_, &pointsW, &pointsH);
        SDL_GL_GetDrawableSize(window_, &pixelsW, &pixelsH);
    }
    // Mouse coordinates are in window points; the UI works in drawable pixels.
    const float sx = pointsW > 0 ? float(pixelsW) / float(pointsW) : 1.0f;
    // A window 600 points high with a 1200-pixel drawable gives sy = 2, so a click at y 150 lands
    // on pixel 300.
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
            // SDL reports a held key as further key-down events; the repeat flag lets the receiver
            // tell them from the first press.
            if (KeyOf(event.key.keysym.sym, key))
                queue.Push(KeyEvent{event.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up, key,
                                    event.key.repeat != 0});
            break;
        case SDL_TEXTINPUT:
            // SDL delivers UTF-8, so one event may hold several bytes or characters.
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
        case SDL_FINGERDOWN:
            queue.Push(finger(PointerPhase::Down));
            break;
        case SDL_FINGERMOTION:
            queue.Push(finger(PointerPhase::Move));
            break;
        case SDL_FINGERUP:
            queue.Push(finger(PointerPhase::Up));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    queue.Push(FocusEvent{true});
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    queue.Push(FocusEvent{false});
                    break;
                // SDL sends this for size changes made by the user and by the program alike. The
                // size passed on is in drawable pixels, the same unit as the pointer positions.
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
