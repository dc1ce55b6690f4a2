/*
 * Keeps the shared list of enabled contact shadows, reads their settings and works out where each
 * one lies. Enabling adds to the list; disabling or destroying removes, so it holds no dangling
 * pointers.
 */
#include "engine/render/mesh_contact_shadow.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"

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
    // Keeps a repeated enable from listing the shadow twice.
    if (std::find(shadows.begin(), shadows.end(), this) == shadows.end()) shadows.push_back(this);
}

void ContactShadow::OnDisable() {
    std::erase(Shadows(), this);
}

void ContactShadow::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    const float r = data.value("radius", radius), s = data.value("strength", strength);
    // Non-finite values keep the current setting; others are forced into range, so a strength of
    // 1.5 becomes 1.
    if (std::isfinite(r)) radius = std::max(r, 0.0f);
    if (std::isfinite(s)) strength = std::clamp(s, 0.0f, 1.0f);
    if (auto it = data.find("color"); it != data.end() && it->is_array() && it->size() >= 3)
        color = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    if (auto it = data.find("follow"); it != data.end()) reader.Bind(follow, *it);
}

void ContactShadow::RemapReferences(const ObjectMap& map) {
    follow = map.Map(follow);
}

glm::vec3 ContactShadow::Center() const {
    // Height comes from this object, x and z from the followed one: own (0, 0, 0) and followed (3,
    // 1.2, 5) give (3, 0, 5). With nothing to follow, its own position stands.
    glm::vec3 center = transform().position();
    if (GameObject* f = follow.get()) {
        const glm::vec3 p = f->transform().position();
        center.x = p.x;
        center.z = p.z;
    }
    return center;
}

}  // namespace engine
