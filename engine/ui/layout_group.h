// Layout groups place the active children of their object: in a row
// (HorizontalLayoutGroup), a column (VerticalLayoutGroup) or a grid of equal
// cells (GridLayoutGroup). The layout pass (ui_layout) runs them.
#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/ui/text.h"

namespace engine::ui {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
public:
    Padding padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Children are sized by the group along each axis (else they keep their size).
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<HorizontalLayoutGroup>(*this);
    }
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<VerticalLayoutGroup>(*this); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    glm::vec2 cellSize{100, 100};
    glm::vec2 cellSpacing{0, 0};
    // Columns; 0 = as many as fit the width.
    int columns = 0;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GridLayoutGroup>(*this); }
};

// Resizes its rect to the preferred size of its content along the chosen axes
// (scroll view content).
class ContentSizeFitter : public Component {
public:
    bool fitWidth = false;
    bool fitHeight = true;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ContentSizeFitter>(*this); }
};

}  // namespace engine::ui
