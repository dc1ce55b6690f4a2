// Input events: what the platform's input backend (or a script) puts on the
// input queue. Positions are drawable pixels of the window, origin top-left,
// y down, the unit the UI lays out in.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <variant>

#include "engine/input/input.h"

namespace engine {

enum class PointerPhase { Down, Move, Up };
enum class PointerSource { Mouse, Touch };
enum class MouseButton { None, Left, Middle, Right, Other };

// NOTE: the mouse has pointer id 0; fingers keep the platform's finger id, so
// two fingers down at once are two pointers.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    PointerSource source = PointerSource::Mouse;
    std::int64_t pointerId = 0;
    glm::vec2 position{0.0f};
    MouseButton button = MouseButton::None;  // mouse presses and releases only
    // Set while the event is dispatched: the press landed on the UI (a control,
    // or a panel that blocks what is behind it), or the move or release belongs
    // to a press the UI holds. Gesture recognisers skip such events.
    bool consumedByUi = false;

    // A finger pressing, moving or releasing.
    static PointerEvent Touch(PointerPhase phase, glm::vec2 position, std::int64_t finger = 0) {
        return {phase, PointerSource::Touch, finger, position, MouseButton::None, false};
    }
    static PointerEvent Mouse(PointerPhase phase, glm::vec2 position,
                              MouseButton button = MouseButton::Left) {
        return {phase, PointerSource::Mouse, 0, position, button, false};
    }
    // True when the event drives the UI: fingers, and the left mouse button
    // (plus every mouse move, which only matters while a press is held).
    bool IsPrimary() const {
        return source == PointerSource::Touch || phase == PointerPhase::Move || button == MouseButton::Left;
    }
};

enum class KeyPhase { Down, Up };

struct KeyEvent {
    KeyPhase phase = KeyPhase::Up;
    // The engine's name for the key; keys it has no name for are dropped by
    // the backend.
    Key key = Key::Escape;
    bool repeat = false;
};

// Text typed (UTF-8), after the platform's keyboard layout and input method.
struct TextEvent {
    std::string text;
};

enum class WindowEventKind { Resized, CloseRequested };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Resized;
    int width = 0;  // Resized: the new drawable size in pixels
    int height = 0;
};

struct FocusEvent {
    bool focused = true;
};

using InputEvent = std::variant<PointerEvent, KeyEvent, TextEvent, WindowEvent, FocusEvent>;

}  // namespace engine
