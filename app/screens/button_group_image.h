// ButtonGroupImage: a group of buttons of which the one pressed last is shown
// pressed. Each button of the group calls OnButtonClicked with its own object
// name; every button then shows its pressed or its deselected sprite.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

class ButtonGroupImage : public engine::Component {
public:
    std::string uiAtlas = "UI/ui_atlas";
    std::vector<engine::Ref<engine::GameObject>> buttons;
    // One sprite name per button, in the order of `buttons`.
    std::vector<std::string> pressedSpriteNames;
    std::vector<std::string> deselectedSpriteNames;

    void OnButtonClicked(const std::string& name);

    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
    bool Invoke(std::string_view operation, const nlohmann::json& argument) override;
};
