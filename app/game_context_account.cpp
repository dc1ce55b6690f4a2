// GameContext: the account load, the title's sign-in label and sign-out.
#include <vector>

#include "app/game_context.h"
#include "app/log_out_info.h"
#include "app/sign_in/social_login.h"
#include "app/string_format.h"
#include "app/ui_helpers.h"
#include "capture/gif_screenshot.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/text/utf8.h"
#include "persistence/save_data.h"
#include "server/user_server_manager.h"

namespace {

// The title's sign-in button has room for one line at its own size, and a
// server's user id (32 hex digits) would shrink that line past reading: a
// long id keeps its first eight and last four characters around an
// ellipsis there. The account panel shows it whole.
std::string TitleUserID(const std::string& userID) {
    constexpr std::size_t kHead = 8, kTail = 4;
    constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
    std::vector<std::size_t> starts;                   // byte offset of each character
    for (std::size_t pos = 0; pos < userID.size();) {
        starts.push_back(pos);
        engine::DecodeUtf8(userID, pos);
    }
    if (starts.size() <= kHead + kTail + 1) return userID;
    return userID.substr(0, starts[kHead]) + kEllipsis + userID.substr(starts[starts.size() - kTail]);
}

}  // namespace

void GameContext::LoadAccountInfo() {
    if (save) return;  // the account is loaded once per run
    save = gameObject().AddComponent<SaveData>();
    // Slot previews come from the capture component beside the controller.
    save->screenShotCapture = [this](std::function<void(engine::Image)> onCompleteSave,
                                     SaveData::Action onStartScreen, SaveData::Action onEndScreen) {
        GifScreenShot* capture = Capture();
        if (!capture) return false;
        capture->SaveScreenShot(std::move(onCompleteSave), std::move(onStartScreen), std::move(onEndScreen));
        return true;
    };
    save->LoadAccount();
    if (save->IsOfflineMode() || save->UserEmail().empty()) return;
    UserServerManager* server = gameObject().GetComponent<UserServerManager>();
    if (!server) {
        engine::Log::Error("LoadAccountInfo: no UserServerManager on the controller's host");
        return;
    }
    server->Initilize(save->m_accountInfo);
    server->OnUserInfoGet = [this](const std::string& id) { OnUserInfoFromServer(id); };
    server->GetUserInfo();
    server->GetServerTime();
}

void GameContext::SetLoginState() {
    engine::GameObject* label = FindChild(titlePanel, "Login");
    SaveData* data = SaveData::Instance();
    if (!data) return;
    if (engine::Platform::Current().IsNetworkReachable() && !data->UserEmail().empty()) {
        SetLabel(label, FormatIndexed(StyleDB::GetStringByIndex(21), {TitleUserID(data->UserID())}));
        std::string origin;
        std::int32_t platform = LoginPlatform(data->UserEmail(), origin);
        if (auto* info = gameObject().GetComponent<LogOutInfo>())
            info->LogoutInfoUpdate(platform, uiAtlas, data->UserID());
    } else {
        SetLabel(label, StyleDB::GetStringByIndex(23));
    }
}

// Reads the platform from the suffix of the stored email and returns the rest in originEmail.
// "kim.fb" has 6 characters and a suffix of 3, so the result is 2 with "kim". Without a known
// suffix the result is 0 and originEmail is empty, not a copy of the input.
std::int32_t GameContext::LoginPlatform(const std::string& userEmail, std::string& originEmail) {
    auto endsWith = [&](std::string_view suffix) {
        return userEmail.size() >= suffix.size() &&
               userEmail.compare(userEmail.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    originEmail.clear();
    std::int32_t code = 0;
    std::size_t suffixLength = 0;
    if (endsWith(".g")) {
        code = 1, suffixLength = 2;
    } else if (endsWith(".fb")) {
        code = 2, suffixLength = 3;
    } else if (endsWith(".app")) {
        code = 3, suffixLength = 4;
    }
    if (code != 0) originEmail = userEmail.substr(0, userEmail.size() - suffixLength);
    return code;
}

void GameContext::LogOut() {
    if (SocialLogin::Instance) SocialLogin::Instance->Logout();
    if (SaveData::Instance()) SaveData::Instance()->SetLoginAccountType(0);
}

void GameContext::OnUserInfoFromServer(const std::string& userID) {
    if (!SaveData::Instance()) {
        engine::Log::Error("OnUserInfoFromServer: the account is not loaded; user id dropped");
        return;
    }
    SaveData::Instance()->SetUserID(userID);
    SaveData::Instance()->SaveAccount();
    SetLoginState();
}
