// LogOutInfo: the account panel's platform icon and line, and the user id.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

class LogOutInfo : public engine::Component {
public:
    engine::Ref<engine::GameObject> logoutPanel;
    engine::Ref<engine::GameObject> logoutImageAndWords;  // an image with a child text
    engine::Ref<engine::GameObject> userID;

    void LogoutInfoUpdate(std::int32_t platform, const std::string& uiAtlas, const std::string& emailID);

    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
};
