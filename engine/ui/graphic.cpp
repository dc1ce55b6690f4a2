/*
 * Loads the colour and press flag that drawn components share; a missing key keeps the field's
 * present value.
 */
#include "engine/ui/graphic.h"

#include <nlohmann/json.hpp>

#include "engine/ui/ui_json.h"

namespace engine::ui {

void Graphic::Deserialize(const nlohmann::json& data, SceneReader&) {
    color = ReadColor(data.value("color", nlohmann::json()), color);
    raycastTarget = data.value("raycastTarget", raycastTarget);
}

}  // namespace engine::ui
