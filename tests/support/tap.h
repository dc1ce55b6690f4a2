// Taps for the app tests: a press and release on an object of the scene,
// put on the engine's input queue as a finger would give it, so it takes the
// path of real input (the UI's hit-testing first). The tap is delivered in
// the input phase of the next frame.
#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/input/input_queue.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace test_support {

// The centre of the object's rectangle on the screen, once the UI is laid
// out; nothing for an object that has none.
inline std::optional<glm::vec2> ScreenCentre(const engine::GameObject& object) {
    auto rect = engine::ui::UiSystem::Get().ScreenRectOf(object);
    if (!rect) return std::nullopt;
    return glm::vec2{rect->x + rect->w / 2, rect->y + rect->h / 2};
}

// A press and release at a point of the screen.
inline void TapAt(glm::vec2 point) {
    engine::InputQueue::Get().PushTap(point);
}

// A press and release at the centre of the object at `path`; fails the test
// when there is no such object. An object with no rectangle gets nothing.
inline void TapObject(const std::string& path) {
    auto* object = engine::World::Get().Find(path);
    ASSERT_NE(object, nullptr) << path;
    if (auto centre = ScreenCentre(*object)) TapAt(*centre);
}

}  // namespace test_support
