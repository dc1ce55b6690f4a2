// ContactShadow: a soft dark disc on the ground under an object (her feet),
// drawn by the mesh pass after opaque meshes and before transparent ones.
// The disc lies at the object's height, centred under `follow` when set (the
// hips, so it stays under her as a pose shifts her weight).
//
// Scene files: {"type": "ContactShadow", "radius": 0.32, "strength": 0.45,
//               "color": [r, g, b], "follow": "<object path>"}
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class GameObject;

class ContactShadow : public Component {
public:
    ContactShadow() = default;
    ContactShadow(const ContactShadow& other)
        : Component(other),
          radius(other.radius),
          strength(other.strength),
          color(other.color),
          follow(other.follow) {}
    ~ContactShadow() override;

    float radius = 0.32f;  // world units (the room may count a metre as more than 1)
    float strength = 0.45f;
    glm::vec3 color{0.22f, 0.16f, 0.26f};
    Ref<GameObject> follow;

    // Centre of the disc in the world.
    glm::vec3 Center() const;

    static const std::vector<ContactShadow*>& ActiveShadows();
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ContactShadow>(*this); }
    void RemapReferences(const ObjectMap& map) override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
};

}  // namespace engine
