// Graphic: the base of drawn UI components (Image, Text): a colour and
// whether pointer presses may land on it.
#pragma once

#include "engine/core/color.h"
#include "engine/scene/component.h"

namespace engine::ui {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
};

}  // namespace engine::ui
