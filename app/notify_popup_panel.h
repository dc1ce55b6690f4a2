// NotifyPopupPanel: the view of the notice popup (message, OK and No).
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

class NotifyPopupPanel : public engine::Component {
public:
    engine::Ref<engine::GameObject> TextMessage;
    engine::Ref<engine::GameObject> OKButton;
    engine::Ref<engine::GameObject> NoButton;

    // The OK button is shown exactly when `requireYesButton`, No exactly when
    // `requireNoButton`.
    void SetState(const std::string& message, bool requireNoButton, bool requireYesButton);
    void UpdateText(const std::string& message);

    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
};

// ButtonToggleController: shows or hides the object it sits on (controls swap
// buttons with it).
class ButtonToggleController : public engine::Component {
public:
    void ShowThis() { gameObject().SetActive(true); }
    void HideThis() { gameObject().SetActive(false); }
    bool Invoke(std::string_view operation, const nlohmann::json& argument) override;
};
