// GameContext: the storage-permission flow. Every refusal leads to a new
// request, to the app's settings page, or to the notice that the app quits.
#include "app/game_context.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace {

// Every dialog of the flow: titled "Notice", completing into StorageButtonCallback.
void ShowStorageDialog(GameContext* context, int stringIndex, std::vector<std::string> captions) {
    // The callback keeps the raw context pointer, so the GameContext has to outlive the dialog.
    // The captions double as the answers StorageButtonCallback compares, so a changed caption
    // needs the same change there.
    engine::Platform::Current().ShowDialog(
        "Notice", StyleDB::GetStringByIndex(stringIndex), captions,
        [context](const std::string& b) { context->StorageButtonCallback(b); });
}

}  // namespace

bool GameContext::CheckStoragePermission() {
    bool granted = engine::Platform::Current().HasPermission(STORAGE_PERMISSION);
    engine::Log::Info(granted ? "Storage permission authorized" : "Storage permission not authorized");
    return granted;
}

void GameContext::GetStoragePermission() {
    // With the permission already granted no dialog appears. Otherwise the explanation comes first
    // and the system's request follows from its button.
    if (CheckStoragePermission()) return;
    engine::Platform::Current().ShowDialog(
        "Notice", StyleDB::GetStringByIndex(40), {"OK"},
        [this](const std::string& button) { StorageButtonCallbackFirst(button); });
}

void GameContext::StorageButtonCallbackFirst(const std::string& button) {
    if (button != "OK") return;
    engine::Log::Info("Grant Permission First : STORAGE");
    engine::Platform::Current().RequestPermission(
        STORAGE_PERMISSION, [this](engine::PermissionOutcome outcome, const std::string&) {
            // Decides the second step: after a plain refusal the OK dialog leads to one more
            // request through StorageButtonCallback, while a final refusal goes straight to the
            // settings dialog.
            switch (outcome) {
                case engine::PermissionOutcome::Granted:
                    engine::Log::Info("Grant Permission : Granted");
                    break;
                case engine::PermissionOutcome::Denied:
                    ShowStorageDialog(this, 46, {"OK"});
                    break;
                case engine::PermissionOutcome::DeniedForGood:
                    ShowStorageDialog(this, 41, {"SETTING", "CANCEL"});
                    break;
            }
        });
}

void GameContext::StorageButtonCallback(const std::string& button) {
    if (button == "OK") {
        engine::Log::Info("Grant Permission : STORAGE");
        engine::Platform::Current().RequestPermission(
            STORAGE_PERMISSION, [this](engine::PermissionOutcome outcome, const std::string&) {
                // On this second request the two kinds of refusal are no longer told apart; both
                // lead to the settings page or, through CANCEL, to the quit notice.
                if (outcome == engine::PermissionOutcome::Granted) {
                    engine::Log::Info("Grant Permission : Granted");
                } else {
                    ShowStorageDialog(this, 41, {"SETTING", "CANCEL"});
                }
            });
    } else if (button == "SETTING") {
        AndroidSetting();
    } else if (button == "CANCEL") {
        ShowStorageDialog(this, 44, {"QUIT"});
    } else if (button == "QUIT") {
        QuitApp();
    }
}

void GameContext::AndroidSetting() {
    // Set before the activity starts, so that the focus coming back from the settings page is
    // recognised in OnApplicationFocus.
    isWaitAppSetting = true;
    auto& platform = engine::Platform::Current();
    engine::AppIntent intent;
    intent.action = "android.settings.APPLICATION_DETAILS_SETTINGS";
    // The settings action finds the app by this package: URI.
    intent.data = "package:" + platform.PackageName();
    intent.category = "android.intent.category.DEFAULT";
    intent.flags = 0x10000000;  // FLAG_ACTIVITY_NEW_TASK
    platform.StartActivity(intent);
}

void GameContext::OnApplicationFocus(bool focus) {
    // Focus also changes for other reasons; without the flag each return to the app would check
    // the permission and could show the quit notice.
    if (!focus || !isWaitAppSetting) return;
    // Cleared first, so one trip to the settings leads to one check. If the permission is still
    // missing, QUIT is the one button left.
    isWaitAppSetting = false;
    if (!CheckStoragePermission()) ShowStorageDialog(this, 44, {"QUIT"});
}
