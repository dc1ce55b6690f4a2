/*
 * Loads control-to-component calls from scene data and runs them, logging a call that has no
 * target or no taker.
 */
#include "engine/ui/ui_binding.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"

namespace engine::ui {

bool UiBinding::Call() const {
    GameObject* object = target.get();
    if (!object) {
        Log::Error(fmt::format("UI binding {}: its target is gone", operation));
        return false;
    }
    // By index: the operation may add components to this very object.
    for (std::size_t i = 0; i < object->components().size(); ++i) {
        if (object->components()[i]->Invoke(operation, argument)) return true;
    }
    Log::Error(fmt::format("UI binding: no component of {} takes {}", object->Path(), operation));
    return false;
}

void ReadBindings(const nlohmann::json& value, std::vector<UiBinding>& bindings, SceneReader& reader) {
    // A single object counts as a list of one; null and other non-arrays add nothing.
    const nlohmann::json list = value.is_object() ? nlohmann::json::array({value}) : value;
    if (!list.is_array()) return;
    bindings.reserve(bindings.size() + list.size());
    // Bind() keeps a reference to the field, so the vector must not grow after.
    std::size_t first = bindings.size();
    for (auto& entry : list) {
        if (!entry.is_object()) continue;
        UiBinding binding;
        binding.operation = entry.value("call", std::string());
        binding.argument = entry.value("arg", nlohmann::json());
        bindings.push_back(std::move(binding));
    }
    std::size_t i = first;
    for (auto& entry : list) {
        // Must skip the same entries as the first pass to keep `i` in step: for [object, 5,
        // object] the third entry binds the second new binding.
        if (!entry.is_object()) continue;
        reader.Bind(bindings[i++].target, entry.value("target", nlohmann::json()));
    }
}

}  // namespace engine::ui
