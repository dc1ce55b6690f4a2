// Small readers for the UI settings of scene files.
#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/color.h"
#include "engine/ui/text_anchor.h"

namespace engine::ui {

glm::vec2 ReadVec2(const nlohmann::json& value, glm::vec2 fallback);
// "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1.
Color ReadColor(const nlohmann::json& value, Color fallback);
// Presets: "stretch", "top", "bottom", "left", "right", "center",
// "top-left", "top-right", "bottom-left", "bottom-right", "top-stretch",
// "bottom-stretch", "middle-stretch", "left-stretch", "right-stretch",
// "center-stretch"; or [minX, minY, maxX, maxY].
bool ReadAnchor(const nlohmann::json& value, glm::vec2& anchorMin, glm::vec2& anchorMax);
// "upper-left" ... "lower-right"; `fallback` for anything else.
TextAnchor ReadTextAnchor(const nlohmann::json& value, TextAnchor fallback);

}  // namespace engine::ui
