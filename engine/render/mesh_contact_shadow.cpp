#include "engine/render/mesh_contact_shadow.h"

#include <algorithm>

#include "engine/scene/game_object.h"

namespace engine {
namespace {
std::vector<ContactShadow*>& Shadows() {
    static std::vector<ContactShadow*> shadows;
    return shadows;
}
}  // namespace

ContactShadow::~ContactShadow() {
    std::erase(Shadows(), this);
}

const std::vector<ContactShadow*>& ContactShadow::ActiveShadows() {
    return Shadows();
}

void ContactShadow::OnEnable() {
    auto& shadows = Shadows();
    if (std::find(shadows.begin(), shadows.end(), this) == shadows.end()) shadows.push_back(this);
}

void ContactShadow::OnDisable() {
    std::erase(Shadows(), this);
}

void ContactShadow::RemapReferences(const ObjectMap& map) {
    follow = map.Map(follow);
}

glm::vec3 ContactShadow::Center() const {
    glm::vec3 center = transform().position();
    if (GameObject* f = follow.get()) {
        const glm::vec3 p = f->transform().position();
        center.x = p.x;
        center.z = p.z;
    }
    return center;
}

}  // namespace engine
