/*
 * Converts scene JSON into UI values, checking type and size before reading numbers. On a mismatch
 * the readers answer the caller's fallback, or false with the outputs untouched. Callers pass null
 * for a missing key, which fails these checks and so keeps the present value.
 */
#include "engine/ui/ui_json.h"

#include <map>

namespace engine::ui {

glm::vec2 ReadVec2(const nlohmann::json& value, glm::vec2 fallback) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return fallback;
    return {value[0].get<float>(), value[1].get<float>()};
}

Color ReadColor(const nlohmann::json& value, Color fallback) {
    if (value.is_string()) {
        if (auto color = Color::FromHtml(value.get<std::string>())) return *color;
        return fallback;
    }
    // Needs exactly four numbers, alpha included; they are not limited to a range here.
    if (value.is_array() && value.size() == 4) {
        for (auto& v : value)
            if (!v.is_number()) return fallback;
        return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
    }
    return fallback;
}

bool ReadAnchor(const nlohmann::json& value, glm::vec2& anchorMin, glm::vec2& anchorMax) {
    // Each preset is minX, minY, maxX, maxY with y down: "top-stretch" {0, 0, 1, 0} spans the full
    // width along the top edge.
    static const std::map<std::string, glm::vec4> presets = {
        {"stretch", {0, 0, 1, 1}},
        {"center", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"top", {0.5f, 0, 0.5f, 0}},
        {"bottom", {0.5f, 1, 0.5f, 1}},
        {"left", {0, 0.5f, 0, 0.5f}},
        {"right", {1, 0.5f, 1, 0.5f}},
        {"top-left", {0, 0, 0, 0}},
        {"top-right", {1, 0, 1, 0}},
        {"bottom-left", {0, 1, 0, 1}},
        {"bottom-right", {1, 1, 1, 1}},
        {"top-stretch", {0, 0, 1, 0}},
        {"bottom-stretch", {0, 1, 1, 1}},
        {"middle-stretch", {0, 0.5f, 1, 0.5f}},
        {"left-stretch", {0, 0, 0, 1}},
        {"right-stretch", {1, 0, 1, 1}},
        {"center-stretch", {0.5f, 0, 0.5f, 1}},
    };
    // Collected here first, so a bad value never leaves one anchor changed and the other not.
    glm::vec4 a;
    if (value.is_string()) {
        auto it = presets.find(value.get<std::string>());
        if (it == presets.end()) return false;
        a = it->second;
    } else if (value.is_array() && value.size() == 4) {
        for (auto& v : value)
            if (!v.is_number()) return false;
        a = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>()};
    } else {
        return false;
    }
    anchorMin = {a.x, a.y};
    anchorMax = {a.z, a.w};
    return true;
}

TextAnchor ReadTextAnchor(const nlohmann::json& value, TextAnchor fallback) {
    // The index is cast to TextAnchor, so the order must match the enum: "middle-center" is index
    // 4, MiddleCenter. A new enum value needs a name here and a higher loop bound.
    static constexpr const char* names[] = {"upper-left",  "upper-center",  "upper-right",
                                            "middle-left", "middle-center", "middle-right",
                                            "lower-left",  "lower-center",  "lower-right"};
    if (!value.is_string()) return fallback;
    for (int i = 0; i < 9; ++i)
        if (value == names[i]) return static_cast<TextAnchor>(i);
    return fallback;
}

}  // namespace engine::ui
