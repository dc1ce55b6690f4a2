/*
 * Repaints a group of buttons after a press, matching buttons and sprite names by position.
 * Deserialize fills the atlas, the button list and the two name lists from scene data; Invoke then
 * forwards the operation to OnButtonClicked, which goes through the whole group. The pressed
 * button is not stored, so the sprites alone show it.
 */
#include "app/screens/button_group_image.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/image.h"

namespace {

// An entry that is not a string becomes an empty name instead of being skipped, so later names
// keep their button: ["a", 5, "c"] gives "a", "", "c".
std::vector<std::string> ReadNames(const nlohmann::json& value) {
    std::vector<std::string> names;
    if (!value.is_array()) return names;
    for (const auto& entry : value)
        names.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
    return names;
}

}  // namespace

void ButtonGroupImage::OnButtonClicked(const std::string& name) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        engine::GameObject* button = buttons[i].get();
        if (!button) continue;
        const auto& names = button->name() == name ? pressedSpriteNames : deselectedSpriteNames;
        if (i >= names.size()) {
            engine::Log::Error(
                fmt::format("ButtonGroupImage : no sprite name for button {}", button->name()));
            continue;
        }
        if (auto* image = button->GetComponent<engine::ui::Image>()) image->SetSprite(uiAtlas, names[i]);
    }
}

void ButtonGroupImage::Deserialize(const nlohmann::json& data, engine::SceneReader& reader) {
    uiAtlas = data.value("uiAtlas", uiAtlas);
    reader.BindList(buttons, data.value("buttons", nlohmann::json()));
    pressedSpriteNames = ReadNames(data.value("pressed", nlohmann::json()));
    deselectedSpriteNames = ReadNames(data.value("deselected", nlohmann::json()));
}

bool ButtonGroupImage::Invoke(std::string_view operation, const nlohmann::json& argument) {
    if (operation != "OnButtonClicked") return false;
    // An argument that is not a string becomes an empty name, which deselects every button that
    // has a name.
    OnButtonClicked(argument.is_string() ? argument.get<std::string>() : std::string());
    return true;
}
