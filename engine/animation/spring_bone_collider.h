// SpringBoneCollider: a sphere on a bone (the body's "Collider_*" nodes) that
// spring-bone chains are kept out of. Registered with
// SpringBoneManager::AddGlobalCollider, it pushes every manager's chains;
// destroying it unregisters it.
//
// Scene files: {"type": "SpringBoneCollider", "radius": 0.05, "offset": [x, y, z]}
#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

class SpringBoneCollider : public Component {
public:
    SpringBoneCollider() = default;
    SpringBoneCollider(const SpringBoneCollider& other)
        : Component(other), radius(other.radius), offset(other.offset) {}
    ~SpringBoneCollider() override;

    float radius = 0.05f;    // in the collider object's own space (its scale applies)
    glm::vec3 offset{0.0f};  // centre in the object's local space

    glm::vec3 WorldCenter() const;
    float WorldRadius() const;

    void OnDestroy() override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SpringBoneCollider>(*this); }
};

}  // namespace engine
