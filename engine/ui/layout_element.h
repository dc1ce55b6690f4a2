// LayoutElement: sizes a child asks of the layout group it sits in.
// A negative value means "not set".
#pragma once

#include "engine/scene/component.h"

namespace engine::ui {

class LayoutElement : public Component {
public:
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    bool ignoreLayout = false;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LayoutElement>(*this); }
};

}  // namespace engine::ui
