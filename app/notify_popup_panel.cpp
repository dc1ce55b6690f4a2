/*
 * Shows a notice's text with the buttons it needs, and lets scene controls show or hide an object
 * through a named operation. The message and buttons are reached through references bound in
 * Deserialize, and an unbound one is skipped.
 */
#include "app/notify_popup_panel.h"

#include <nlohmann/json.hpp>

#include "engine/scene/scene_reader.h"
#include "engine/ui/text.h"

void NotifyPopupPanel::SetState(const std::string& message, bool requireNoButton, bool requireYesButton) {
    if (NoButton) NoButton->SetActive(requireNoButton);
    if (OKButton) OKButton->SetActive(requireYesButton);
    UpdateText(message);
}

void NotifyPopupPanel::UpdateText(const std::string& message) {
    if (auto* text = TextMessage ? TextMessage->GetComponent<engine::ui::Text>() : nullptr)
        text->SetText(message);
}

void NotifyPopupPanel::Deserialize(const nlohmann::json& data, engine::SceneReader& reader) {
    reader.Bind(TextMessage, data.value("TextMessage", nlohmann::json()));
    reader.Bind(OKButton, data.value("OKButton", nlohmann::json()));
    reader.Bind(NoButton, data.value("NoButton", nlohmann::json()));
}

// The result tells the caller whether the operation was recognised; an unknown name changes
// nothing.
bool ButtonToggleController::Invoke(std::string_view operation, const nlohmann::json&) {
    if (operation == "ShowThis") {
        ShowThis();
        return true;
    }
    if (operation == "HideThis") {
        HideThis();
        return true;
    }
    return false;
}
