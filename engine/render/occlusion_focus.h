// OcclusionFocus: keeps an object in view. The mesh pass leaves out, for the
// frame, every renderer marked to be cut away (MeshRenderer::occlusion) whose
// world bounds cross a line of sight from the camera to the focus box: a box
// of `size` round `follow` (or the object itself), lifted by `center`, in
// world units and world axes. Renderers not marked (floors, skies, whatever
// she stands on) always draw.
//
// Scene files: {"type": "OcclusionFocus", "size": [w, h, d], "center": [x, y, z],
//               "follow": "<object path>"}
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class GameObject;

class OcclusionFocus : public Component {
public:
    OcclusionFocus() = default;
    OcclusionFocus(const OcclusionFocus& other)
        : Component(other), size(other.size), center(other.center), follow(other.follow) {}
    ~OcclusionFocus() override;

    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
    Ref<GameObject> follow;

    // The points the lines of sight end at: a grid through the box, in the
    // world, kSightGrid points along each axis (finer up her height, so a
    // small thing near the camera cannot slip between two lines).
    static constexpr int kSightGrid[3] = {5, 9, 5};
    static constexpr std::size_t kSightPoints = std::size_t(kSightGrid[0] * kSightGrid[1] * kSightGrid[2]);
    std::array<glm::vec3, kSightPoints> SightPoints() const;

    // True when a segment from `eye` to any sight point of any active focus
    // crosses the world box [boxMin, boxMax].
    static bool IsHiddenBy(glm::vec3 eye, glm::vec3 boxMin, glm::vec3 boxMax);

    static const std::vector<OcclusionFocus*>& ActiveFoci();
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<OcclusionFocus>(*this); }
    void RemapReferences(const ObjectMap& map) override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
};

}  // namespace engine
