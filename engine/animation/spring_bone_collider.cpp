/*
 * Gives the spring-bone solver a sphere in world space, computed from the object's matrix on each
 * call so that it follows the bone. The solver's list holds raw pointers, so both OnDestroy and
 * the destructor take the collider out; a second removal finds nothing.
 */
#include "engine/animation/spring_bone_collider.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/animation/spring_bone.h"
#include "engine/scene/game_object.h"

namespace engine {

SpringBoneCollider::~SpringBoneCollider() {
    SpringBoneManager::RemoveGlobalCollider(this);
}

void SpringBoneCollider::OnDestroy() {
    SpringBoneManager::RemoveGlobalCollider(this);
}

void SpringBoneCollider::Deserialize(const nlohmann::json& data, SceneReader&) {
    const float r = data.value("radius", radius);
    // A negative radius becomes 0, and a non-finite one leaves the old value.
    if (std::isfinite(r)) radius = std::max(r, 0.0f);
    if (auto it = data.find("offset"); it != data.end() && it->is_array() && it->size() == 3)
        offset = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
}

glm::vec3 SpringBoneCollider::WorldCenter() const {
    return glm::vec3(transform().WorldMatrix() * glm::vec4(offset, 1.0f));
}

float SpringBoneCollider::WorldRadius() const {
    const glm::mat4& m = transform().WorldMatrix();
    const float scale =
        std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    return radius * scale;
}

}  // namespace engine
