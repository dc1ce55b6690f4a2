#include "engine/animation/spring_bone_collider.h"

#include <algorithm>

#include "engine/animation/spring_bone.h"
#include "engine/scene/game_object.h"

namespace engine {

SpringBoneCollider::~SpringBoneCollider() {
    SpringBoneManager::RemoveGlobalCollider(this);
}

void SpringBoneCollider::OnDestroy() {
    SpringBoneManager::RemoveGlobalCollider(this);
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
