// GameContext: the storage-permission flow. Every refusal leads to a new
// request, to the app's settings page, or to the notice that the app quits.
#include "app/game_context.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

bool GameContext::CheckStoragePermission() {
    bool granted = engine::Platform::Current().HasPermission(STORAGE_PERMISSION);
    engine::Log::Info(granted ? "Storage permission authorized" : "Storage permission not authorized");
    return granted;
}

void GameContext::GetStoragePermission() {
    if (CheckStoragePermission()) return;
    engine::Platform::Current().ShowDialog("Notice", StyleDB::GetStringByIndex(40), {"OK"},
                                           [this](const std::string& button) { StorageButtonCallbackFirst(button); });
}

void GameContext::StorageButtonCallbackFirst(const std::string& button) {
    if (button != "OK") return;
    engine::Log::Info("Grant Permission First : STORAGE");
    auto& platform = engine::Platform::Current();
    platform.RequestPermission(STORAGE_PERMISSION, [this, &platform](engine::PermissionOutcome outcome, const std::string&) {
        auto next = [this](const std::string& b) { StorageButtonCallback(b); };
        switch (outcome) {
            case engine::PermissionOutcome::Granted: engine::Log::Info("Grant Permission : Granted"); break;
            case engine::PermissionOutcome::Denied:
                platform.ShowDialog("Notice", StyleDB::GetStringByIndex(46), {"OK"}, next);
                break;
            case engine::PermissionOutcome::DeniedForGood:
                platform.ShowDialog("Notice", StyleDB::GetStringByIndex(41), {"SETTING", "CANCEL"}, next);
                break;
        }
    });
}

void GameContext::StorageButtonCallback(const std::string& button) {
    auto& platform = engine::Platform::Current();
    auto next = [this](const std::string& b) { StorageButtonCallback(b); };
    if (button == "OK") {
        engine::Log::Info("Grant Permission : STORAGE");
        platform.RequestPermission(STORAGE_PERMISSION, [&platform, next](engine::PermissionOutcome outcome, const std::string&) {
            if (outcome == engine::PermissionOutcome::Granted) {
                engine::Log::Info("Grant Permission : Granted");
            } else {
                platform.ShowDialog("Notice", StyleDB::GetStringByIndex(41), {"SETTING", "CANCEL"}, next);
            }
        });
    } else if (button == "SETTING") {
        AndroidSetting();
    } else if (button == "CANCEL") {
        platform.ShowDialog("Notice", StyleDB::GetStringByIndex(44), {"QUIT"}, next);
    } else if (button == "QUIT") {
        QuitApp();
    }
}

void GameContext::AndroidSetting() {
    isWaitAppSetting = true;
    auto& platform = engine::Platform::Current();
    engine::AppIntent intent;
    intent.action = "android.settings.APPLICATION_DETAILS_SETTINGS";
    intent.data = "package:" + platform.PackageName();
    intent.category = "android.intent.category.DEFAULT";
    intent.flags = 0x10000000;  // FLAG_ACTIVITY_NEW_TASK
    platform.StartActivity(intent);
}

void GameContext::OnApplicationFocus(bool focus) {
    if (!focus || !isWaitAppSetting) return;
    isWaitAppSetting = false;
    if (!CheckStoragePermission()) {
        engine::Platform::Current().ShowDialog("Notice", StyleDB::GetStringByIndex(44), {"QUIT"},
                                               [this](const std::string& b) { StorageButtonCallback(b); });
    }
}
