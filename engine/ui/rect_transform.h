// RectTransform: the rectangle of a UI object inside its parent's rectangle.
//
// UI space is in reference pixels with the origin at the top-left and y down.
// anchorMin/anchorMax are fractions of the parent rect (0,0 top-left); the
// pivot is a fraction of the own rect. With equal anchors, sizeDelta is the
// size; with stretched anchors it is added to the anchored span. The layout
// pass (engine/ui/ui_layout) writes `rect` every frame.
#pragma once

#include <glm/glm.hpp>

#include "engine/render/rect.h"
#include "engine/scene/component.h"

namespace engine::ui {

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // The rect computed by the last layout pass, in canvas reference pixels.
    RectF rect;
    // The same in window pixels.
    RectF screenRect;

    // The rect inside a parent rect, from the anchors alone.
    RectF ComputeRect(const RectF& parent) const;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }
};

}  // namespace engine::ui
