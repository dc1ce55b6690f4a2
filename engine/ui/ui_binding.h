// UiBinding: a scene-authored call from a control to a named operation of a
// component ("HandleUIMessage" with "PlayButton", "HandleMainCategory" with
// "cloths"). The target object's components are asked in order; the first
// that knows the operation takes it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene/ref.h"

namespace engine {
class GameObject;
class SceneReader;
}  // namespace engine

namespace engine::ui {

struct UiBinding {
    Ref<GameObject> target;
    std::string operation;
    nlohmann::json argument;

    // Answers false (logged) when no component of the target takes it.
    bool Call() const;
};

// Reads "onClick"-style lists: [{"target": path, "call": op, "arg": value}, ...].
void ReadBindings(const nlohmann::json& value, std::vector<UiBinding>& bindings, SceneReader& reader);

}  // namespace engine::ui
