// Reading the camera components' settings from a scene file: a setting of
// the wrong kind is logged and the value the component has stays.
#pragma once

#include <fmt/format.h>

#include <cmath>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/log.h"
#include "engine/scene/scene_reader.h"

// A missing key leaves `value` as it is and logs nothing, so the caller's current value doubles as
// the default.
inline void ReadSetting(const nlohmann::json& data, std::string_view component, const char* key,
                        float& value) {
    auto it = data.find(key);
    if (it == data.end()) return;
    if (it->is_number()) {
        const float read = it->get<float>();  // a double past float's range reads as infinite
        // The setting is written only once the number has passed the test: 1e39 reads as infinite,
        // so it is logged and the old value stays.
        if (std::isfinite(read)) {
            value = read;
            return;
        }
    }
    engine::Log::Error(fmt::format("{} : setting {} is not a finite number; {} kept", component, key, value));
}

inline void ReadSetting(const nlohmann::json& data, std::string_view component, const char* key,
                        bool& value) {
    auto it = data.find(key);
    if (it == data.end()) return;
    // There is no conversion from other kinds: 1, 0 or "true" in the scene file is logged and the
    // old value stays.
    if (it->is_boolean()) {
        value = it->get<bool>();
        return;
    }
    engine::Log::Error(fmt::format("{} : setting {} is not true or false; {} kept", component, key, value));
}

inline void ReadSetting(const nlohmann::json& data, std::string_view component, const char* key,
                        glm::vec3& value) {
    auto it = data.find(key);
    if (it == data.end()) return;
    const glm::vec3 kept = value;
    // The fallback handed to ReadVec3 is NaN in each component, so a result that holds it fails
    // the finite test below. One bad component rejects the whole vector; no part of it is written.
    const glm::vec3 read = engine::ReadVec3(*it, glm::vec3(NAN));
    if (std::isfinite(read.x) && std::isfinite(read.y) && std::isfinite(read.z)) {
        value = read;
        return;
    }
    engine::Log::Error(fmt::format("{} : setting {} is not [x, y, z]; ({}, {}, {}) kept", component, key,
                                   kept.x, kept.y, kept.z));
}
