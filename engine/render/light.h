// Light: a light of the 3D scene, placed by its object. The mesh pass lights
// with a key light, a fill light and an ambient term; the first active Light
// of each kind sets that term, and a term without one keeps the pass's own
// (MeshPass::lighting). Key and fill shine along their object's forward (+z).
//
// Scene files: {"type": "Light", "kind": "key" | "fill" | "ambient",
//               "color": [r, g, b], "intensity": 1.0}
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

enum class LightKind { Key, Fill, Ambient };

class Light : public Component {
public:
    Light() = default;
    Light(const Light& other)
        : Component(other), kind(other.kind), color(other.color), intensity(other.intensity) {}
    ~Light() override;

    LightKind kind = LightKind::Key;
    glm::vec3 color{1.0f};
    float intensity = 1.0f;

    // What the light adds: colour times intensity.
    glm::vec3 radiance() const { return color * intensity; }
    // World direction from a lit surface toward the light.
    glm::vec3 towardLight() const;

    // Active and enabled lights, in the order they were enabled.
    static const std::vector<Light*>& ActiveLights();

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Light>(*this); }
};

}  // namespace engine
