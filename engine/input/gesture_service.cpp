#include "engine/input/gesture_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/input/scale_gesture_recognizer.h"

namespace engine {
namespace {

GestureService* current = nullptr;

constexpr int kFingerSource = 0;
constexpr int kMouseSource = 1;
constexpr std::int64_t kMouseSingle = 0;
constexpr std::int64_t kMousePairLeft = 1;
constexpr std::int64_t kMousePairRight = 2;

// The spread an instant pinch is measured on; only the ratio matters.
constexpr float kInstantSpread = 100.0f;

}  // namespace

GestureService::GestureService() {
    // The first service alive becomes the instance; a later one does not replace it, and its
    // destructor leaves current alone.
    if (!current) current = this;
}

GestureService::~GestureService() {
    Clear();
    if (current == this) current = nullptr;
}

GestureService* GestureService::Instance() {
    return current;
}

void GestureService::AddGesture(std::shared_ptr<GestureRecognizer> gesture) {
    if (!gesture || gesture->registered_) return;
    // Bad limits only cause a warning; the recogniser is registered all the same.
    if (gesture->MaximumTouches < gesture->MinimumTouches || gesture->MaximumTouches < 1)
        Log::Warning(
            fmt::format("a gesture with touch limits {}..{} can never run: give it a maximum of at "
                        "least 1 and not below its minimum",
                        gesture->MinimumTouches, gesture->MaximumTouches));
    gesture->Reset();
    gesture->registered_ = true;
    gestures_.push_back(std::move(gesture));
}

void GestureService::RemoveGesture(const std::shared_ptr<GestureRecognizer>& gesture) {
    if (!gesture) return;
    auto it = std::find(gestures_.begin(), gestures_.end(), gesture);
    if (it == gestures_.end()) return;
    // Cleared so that a loop walking an older copy of gestures_ skips this recogniser from here
    // on.
    gesture->registered_ = false;
    gesture->Reset();
    gestures_.erase(it);
}

bool GestureService::HasGesture(const GestureRecognizer& gesture) const {
    return std::any_of(gestures_.begin(), gestures_.end(),
                       [&](const auto& g) { return g.get() == &gesture; });
}

void GestureService::SetMouseForTouch(bool on) {
    mouseForTouch_ = on;
    if (!on) RemoveMouseTouches();
}

void GestureService::Clear() {
    for (auto& gesture : gestures_) {
        gesture->registered_ = false;
        gesture->Reset();
    }
    gestures_.clear();
    touches_.clear();
    mouseSingle_ = false;
    mousePairButton_ = MouseButton::None;
    mouseForTouch_ = false;
}

void GestureService::AddTouch(Key key, glm::vec2 position, bool heldByUi) {
    // previous starts at the press point, so a move later in the same frame already counts as
    // movement. nextOrder_ only grows, which gives each press a distinct place in the sort.
    touches_[key] = Touch{position, position, heldByUi, false, nextOrder_++};
}

void GestureService::MoveTouch(Key key, glm::vec2 position) {
    auto it = touches_.find(key);
    // Moves of unknown keys are ignored, such as those of a finger still down after a focus loss
    // emptied the map. A lifted touch keeps the place where it left.
    if (it != touches_.end() && !it->second.lifted) it->second.position = position;
}

void GestureService::LiftTouch(Key key, glm::vec2 position) {
    auto it = touches_.find(key);
    if (it == touches_.end()) return;
    it->second.position = position;
    // Only marked here: the entry must last until the recognisers have run, or the movement up to
    // the release would be lost.
    it->second.lifted = true;
}

void GestureService::PlaceMouseTouches(glm::vec2 pointer) {
    if (mouseSingle_) MoveTouch({kMouseSource, kMouseSingle}, pointer);
    if (mousePairButton_ != MouseButton::None) {
        // A pointer at (200, 100) puts the pair at (160, 100) and (240, 100). Their distance stays
        // 80 however the pointer moves, so such a drag shifts the focus but not the spread.
        MoveTouch({kMouseSource, kMousePairLeft}, pointer - glm::vec2(kMousePairSpread / 2, 0));
        MoveTouch({kMouseSource, kMousePairRight}, pointer + glm::vec2(kMousePairSpread / 2, 0));
    }
}

void GestureService::RemoveMouseTouches() {
    std::erase_if(touches_, [](const auto& entry) { return entry.first.first == kMouseSource; });
    mouseSingle_ = false;
    mousePairButton_ = MouseButton::None;
}

void GestureService::OnPointer(const PointerEvent& event) {
    if (event.source == PointerSource::Touch) {
        const Key key{kFingerSource, event.pointerId};
        switch (event.phase) {
            case PointerPhase::Down:
                // The UI's mark is read on the press only and kept as heldByUi; marks on later
                // moves and releases are not looked at.
                AddTouch(key, event.position, event.consumedByUi);
                break;
            case PointerPhase::Move:
                MoveTouch(key, event.position);
                break;
            case PointerPhase::Up:
                LiftTouch(key, event.position);
                break;
        }
        return;
    }
    if (!mouseForTouch_) return;
    const bool pairButton = event.button == MouseButton::Right || event.button == MouseButton::Middle;
    switch (event.phase) {
        case PointerPhase::Down:
            if (event.button == MouseButton::Left && !mouseSingle_) {
                AddTouch({kMouseSource, kMouseSingle}, event.position, event.consumedByUi);
                mouseSingle_ = true;
            } else if (pairButton && mousePairButton_ == MouseButton::None) {
                const glm::vec2 half(kMousePairSpread / 2, 0);
                AddTouch({kMouseSource, kMousePairLeft}, event.position - half, event.consumedByUi);
                AddTouch({kMouseSource, kMousePairRight}, event.position + half, event.consumedByUi);
                mousePairButton_ = event.button;
            }
            break;
        case PointerPhase::Move:
            PlaceMouseTouches(event.position);
            break;
        case PointerPhase::Up:
            PlaceMouseTouches(event.position);
            if (event.button == MouseButton::Left && mouseSingle_) {
                LiftTouch({kMouseSource, kMouseSingle}, event.position);
                mouseSingle_ = false;
            } else if (event.button == mousePairButton_ && mousePairButton_ != MouseButton::None) {
                const glm::vec2 half(kMousePairSpread / 2, 0);
                LiftTouch({kMouseSource, kMousePairLeft}, event.position - half);
                LiftTouch({kMouseSource, kMousePairRight}, event.position + half);
                mousePairButton_ = MouseButton::None;
            }
            break;
    }
}

bool GestureService::AnyRunning(const GestureRecognizer* except) const {
    return std::any_of(gestures_.begin(), gestures_.end(),
                       [&](const auto& g) { return g.get() != except && g->IsRunning(); });
}

void GestureService::RunInstantPinch(glm::vec2 position, float scale, float screenHeight) {
    // A pinch that meets a running gesture is dropped, not kept for later.
    if (AnyRunning(nullptr)) return;
    const GestureRecognizer::Shape from{position, kInstantSpread};
    // Both shapes share one focus, so only the spread changes: a scale of 1.1 goes from 100 to
    // 110.
    const GestureRecognizer::Shape to{position, kInstantSpread * scale};
    const auto snapshot = gestures_;
    for (const auto& gesture : snapshot) {
        if (!gesture->registered_ || !dynamic_cast<ScaleGestureRecognizer*>(gesture.get())) continue;
        // A recogniser that is not in Possible answers false, and the next scale recogniser gets
        // its turn.
        if (gesture->RunInstant(from, to, screenHeight)) return;
    }
}

void GestureService::ProcessFrame(std::span<const InputEvent> events, float screenHeight) {
    // Done before the events, so several moves within a frame collapse into one step from the last
    // frame's position to the newest.
    for (auto& [key, touch] : touches_) touch.previous = touch.position;

    float pinchScale = 1.0f;
    glm::vec2 pinchAt{0.0f};
    for (const InputEvent& event : events) {
        if (const auto* pointer = std::get_if<PointerEvent>(&event)) {
            // Positions from outside may be anything; a touch that is not on a
            // finite point is no touch.
            if (std::isfinite(pointer->position.x) && std::isfinite(pointer->position.y)) OnPointer(*pointer);
        } else if (const auto* wheel = std::get_if<WheelEvent>(&event)) {
            // Scales multiply: two notches in give 1.1 * 1.1 = 1.21, and one notch out gives 1 /
            // 1.1, about 0.91. The frame's wheel and pinch events form one product, placed at the
            // last of them.
            const float scale = std::pow(kWheelNotchScale, wheel->notches);
            if (mouseForTouch_ && !wheel->consumedByUi && std::isfinite(scale) && scale > 0.0f) {
                pinchScale *= scale;
                pinchAt = wheel->position;
            }
        } else if (const auto* pinch = std::get_if<PinchEvent>(&event)) {
            if (mouseForTouch_ && !pinch->consumedByUi && std::isfinite(pinch->scale) &&
                pinch->scale > 0.0f) {
                pinchScale *= pinch->scale;
                pinchAt = pinch->position;
            }
        } else if (const auto* focus = std::get_if<FocusEvent>(&event); focus && !focus->focused) {
            // Lifts that happen while the window is away never arrive.
            touches_.clear();
            mouseSingle_ = false;
            mousePairButton_ = MouseButton::None;
            // Recognisers removed by an earlier callback in this loop were Reset, so their Cancel
            // reports nothing.
            for (const auto& gesture : std::vector(gestures_)) gesture->Cancel();
        }
    }

    // The touches free for gestures, in the order they came down.
    std::vector<std::pair<std::int64_t, GestureTouch>> ordered;
    for (const auto& [key, touch] : touches_) {
        if (touch.heldByUi) continue;
        const std::int64_t id =
            key.first == kFingerSource ? key.second : std::numeric_limits<std::int64_t>::min() + key.second;
        ordered.push_back({touch.order, GestureTouch{id, touch.position, touch.previous}});
    }
    // The map is ordered by source and id, not by time, so the press order has to be restored
    // here.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GestureTouch> free;
    free.reserve(ordered.size());
    for (auto& entry : ordered) free.push_back(entry.second);

    // A copy: callbacks may add or remove recognisers.
    const auto snapshot = gestures_;
    // AnyRunning is asked anew at each turn, so when two recognisers could begin in the same
    // frame, the one registered first wins and the other is held back.
    for (const auto& gesture : snapshot)
        if (gesture->registered_) gesture->Update(free, !AnyRunning(gesture.get()), screenHeight);

    // Lifted touches were seen once more at the place they left; now they go.
    std::erase_if(touches_, [](const auto& entry) { return entry.second.lifted; });
    // Also true with no touches at all, so AllLifted runs on idle frames too and frees recognisers
    // that wait in Failed or Ended.
    const bool noneFree = std::none_of(touches_.begin(), touches_.end(),
                                       [](const auto& entry) { return !entry.second.heldByUi; });
    if (noneFree)
        for (const auto& gesture : std::vector(gestures_))
            if (gesture->registered_) gesture->AllLifted();

    // Comes after AllLifted, so a recogniser whose gesture ended in this frame can already take
    // the pinch. The product is tested again because finite factors can still overflow together.
    if (pinchScale != 1.0f && std::isfinite(pinchScale)) RunInstantPinch(pinchAt, pinchScale, screenHeight);
}

}  // namespace engine
