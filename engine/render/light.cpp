/*
 * Keeps one shared list of the enabled lights and reads a light's settings from scene data.
 * Enabling adds a light; disabling or destroying it takes it out. ActiveLights returns the list
 * itself, so it changes under a caller who toggles lights while looping over it.
 */
#include "engine/render/light.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"

namespace engine {
namespace {
std::vector<Light*>& Lights() {
    static std::vector<Light*> lights;
    return lights;
}
}  // namespace

Light::~Light() {
    // Covers a light destroyed while still enabled; after OnDisable there is nothing left to
    // erase.
    std::erase(Lights(), this);
}

const std::vector<Light*>& Light::ActiveLights() {
    return Lights();
}

void Light::OnEnable() {
    auto& lights = Lights();
    // A second enable adds no duplicate. A light that was disabled rejoins at the end, which can
    // change which one comes first of its kind.
    if (std::find(lights.begin(), lights.end(), this) == lights.end()) lights.push_back(this);
}

void Light::OnDisable() {
    std::erase(Lights(), this);
}

glm::vec3 Light::towardLight() const {
    return -transform().forward();
}

void Light::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    if (auto it = data.find("kind"); it != data.end()) {
        const std::string name = it->is_string() ? it->get<std::string>() : std::string();
        if (name == "key") {
            kind = LightKind::Key;
        } else if (name == "fill") {
            kind = LightKind::Fill;
        } else if (name == "ambient") {
            kind = LightKind::Ambient;
        } else {
            Log::Error(fmt::format("{}: Light kind {} is not key, fill or ambient; a key light is made",
                                   reader.sourceName(), it->dump()));
        }
    }
    if (auto it = data.find("color"); it != data.end() && it->is_array() && it->size() >= 3)
        color = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    const float value = data.value("intensity", intensity);
    // Negative values become 0; a non-finite one keeps the former intensity.
    intensity = std::isfinite(value) ? std::max(value, 0.0f) : intensity;
}

}  // namespace engine
