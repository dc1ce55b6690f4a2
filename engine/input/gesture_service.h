// GestureService: the process-wide home of the gesture recognisers. The
// engine makes it at start and ends it at shutdown; Instance() is nullptr
// outside that time.
//
// Once a frame, in the input phase right after the UI has seen the frame's
// events, ProcessFrame follows the touches on the window and updates every
// registered recogniser with them, in the order they were registered; the
// recognisers' StateUpdated callbacks run there, on the main thread.
//
// What counts as a touch:
//   - a finger on the window, unless its press landed on the UI
//     (PointerEvent::consumedByUi on the press: a control that took it, or
//     a panel that blocks what is behind it); such a finger stays the UI's
//     until it is lifted, wherever it moves;
//   - with MouseForTouch on: the left button held = one touch at the
//     pointer; the right or middle button held = two touches either side of
//     the pointer (kMousePairSpread apart) that move with it. A press the UI
//     took is the UI's as for fingers.
// With MouseForTouch on, the wheel (WheelEvent) and trackpad pinches
// (PinchEvent) that did not land on the UI are pinches: the first scale
// recogniser that may begin runs a gesture of one update with them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "engine/input/gesture_recognizer.h"
#include "engine/input/input_events.h"

namespace engine {

class GestureService {
public:
    // Distance (pixels) of the two touches that a right or middle drag makes.
    static constexpr float kMousePairSpread = 80.0f;
    // The spread factor of one wheel notch toward the screen (zooming in).
    static constexpr float kWheelNotchScale = 1.1f;

    GestureService();
    ~GestureService();
    GestureService(const GestureService&) = delete;
    GestureService& operator=(const GestureService&) = delete;

    // The service of the running engine, or nullptr.
    static GestureService* Instance();

    // Registers a recogniser (once; a second add is ignored). It stays
    // registered until RemoveGesture or the end of the service.
    void AddGesture(std::shared_ptr<GestureRecognizer> gesture);
    // Removes it, with no report; removing one that is not registered does nothing.
    void RemoveGesture(const std::shared_ptr<GestureRecognizer>& gesture);
    bool HasGesture(const GestureRecognizer& gesture) const;
    std::size_t gestureCount() const { return gestures_.size(); }

    // Whether mouse input stands in for touches (off at start).
    bool MouseForTouch() const { return mouseForTouch_; }
    void SetMouseForTouch(bool on);

    // One frame's events (the input queue's frameEvents, with the UI's
    // marks); `screenHeight` (pixels) turns positions into y-up focus points.
    void ProcessFrame(std::span<const InputEvent> events, float screenHeight);

    // Forgets every recogniser and touch (engine teardown).
    void Clear();

private:
    struct Touch {
        glm::vec2 position{0.0f};
        glm::vec2 previous{0.0f};
        bool heldByUi = false;
        bool lifted = false;     // lifted this frame: seen once more, then forgotten
        std::int64_t order = 0;  // when it came down
    };
    // Touch keys: fingers by finger id, the mouse's stand-ins below them.
    using Key = std::pair<int, std::int64_t>;  // (source, id)

    void OnPointer(const PointerEvent& event);
    void AddTouch(Key key, glm::vec2 position, bool heldByUi);
    void MoveTouch(Key key, glm::vec2 position);
    void LiftTouch(Key key, glm::vec2 position);
    void PlaceMouseTouches(glm::vec2 pointer);
    void RemoveMouseTouches();
    void RunInstantPinch(glm::vec2 position, float scale, float screenHeight);
    bool AnyRunning(const GestureRecognizer* except) const;

    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    std::map<Key, Touch> touches_;
    std::int64_t nextOrder_ = 0;
    bool mouseForTouch_ = false;
    // Which mouse buttons hold stand-in touches.
    bool mouseSingle_ = false;
    MouseButton mousePairButton_ = MouseButton::None;
};

}  // namespace engine
