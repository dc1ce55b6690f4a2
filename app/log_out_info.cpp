/*
 * Fills the account panel for a signed-in user. The platform code picks an icon and the index of a
 * platform name, and that name is inserted into a shared sentence from the string table. The scene
 * objects it writes to are bound in Deserialize, so that has to run before an update can show
 * anything.
 */
#include "app/log_out_info.h"

#include <nlohmann/json.hpp>

#include "app/string_format.h"
#include "app/ui_helpers.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/image.h"

void LogOutInfo::LogoutInfoUpdate(std::int32_t platform, const std::string& uiAtlas,
                                  const std::string& emailID) {
    engine::Log::Info("PlatformID " + std::to_string(platform));
    // Written before the platform is looked at, so the id is refreshed even for an unknown code.
    SetLabel(userID.get(), emailID);
    const char* icon = nullptr;
    int nameString = 0;
    switch (platform) {
        case 3:
            icon = "Icon_GameCenter", nameString = 69;
            break;
        case 2:
            icon = "Icon_Facebook", nameString = 66;
            break;
        case 1:
            icon = "Icon_Google", nameString = 67;
            break;
        default:
            return;  // icon and line stay as they were
    }
    if (!logoutImageAndWords) return;
    if (auto* image = logoutImageAndWords->GetComponent<engine::ui::Image>()) image->SetSprite(uiAtlas, icon);
    // For platform 2, string 66 replaces the placeholder in string 63.
    SetLabel(logoutImageAndWords.get(),
             FormatIndexed(StyleDB::GetStringByIndex(63), {StyleDB::GetStringByIndex(nameString)}));
}

void LogOutInfo::Deserialize(const nlohmann::json& data, engine::SceneReader& reader) {
    reader.Bind(logoutPanel, data.value("logoutPanel", nlohmann::json()));
    reader.Bind(logoutImageAndWords, data.value("logoutImageAndWords", nlohmann::json()));
    reader.Bind(userID, data.value("userID", nlohmann::json()));
}
