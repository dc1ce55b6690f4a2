// ScrollRect: a viewport that shows a part of a larger content rect, moved
// by dragging with inertia; the content is clipped to the viewport.
#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine::ui {

class RectTransform;

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept per second

    // Scroll offset of the content, in reference pixels (0 = at the start).
    glm::vec2 offset{0, 0};
    glm::vec2 velocity{0, 0};
    bool dragging = false;

    // Keeps the offset inside the content's range for a viewport and content size.
    void Clamp(glm::vec2 viewportSize, glm::vec2 contentSize);
    // Inertia after a drag, once per frame.
    void Update() override;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollRect>(*this); }
    void RemapReferences(const ObjectMap& map) override;
};

}  // namespace engine::ui
