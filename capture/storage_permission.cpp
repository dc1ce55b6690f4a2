/*
 * Walks the user through a chain of native dialogs and system requests that leads to a granted
 * storage permission or to the quit notice. Ask opens the chain when Check finds the permission
 * missing; from there each step starts in the callback of the dialog or request before it, chosen
 * by button caption or outcome. The settings page is opened without a callback, so that branch
 * resumes in OnApplicationFocus by way of isWaitAppSetting.
 */
#include "capture/storage_permission.h"

#include <utility>

#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

StoragePermission::StoragePermission(std::function<void()> quitApp) : quitApp_(std::move(quitApp)) {}

void StoragePermission::ShowDialog(std::int32_t stringIndex, std::vector<std::string> captions) {
    engine::Platform::Current().ShowDialog(kDialogTitle, StyleDB::GetStringByIndex(stringIndex), captions,
                                           [this](const std::string& button) { OnButton(button); });
}

bool StoragePermission::Check() {
    bool granted = engine::Platform::Current().HasPermission(kPermission);
    engine::Log::Info(granted ? "Storage permission authorized" : "Storage permission not authorized");
    return granted;
}

void StoragePermission::Ask() {
    if (Check()) return;
    // Not sent through ShowDialog, because the OK pressed here must reach OnFirstButton, which
    // answers a plain refusal differently from OnButton.
    engine::Platform::Current().ShowDialog(kDialogTitle, StyleDB::GetStringByIndex(kStringExplain),
                                           {kButtonOk},
                                           [this](const std::string& button) { OnFirstButton(button); });
}

void StoragePermission::OnFirstButton(const std::string& button) {
    if (button != kButtonOk) return;
    engine::Log::Info("Grant Permission First : STORAGE");
    engine::Platform::Current().RequestPermission(
        kPermission, [this](engine::PermissionOutcome outcome, const std::string&) {
            switch (outcome) {
                case engine::PermissionOutcome::Granted:
                    engine::Log::Info("Grant Permission : Granted");
                    break;
                case engine::PermissionOutcome::Denied:
                    // The OK of this dialog lands in OnButton, so a plain first refusal leads to
                    // one more system request.
                    ShowDialog(kStringRefusedFirst, {kButtonOk});
                    break;
                case engine::PermissionOutcome::DeniedForGood:
                    ShowDialog(kStringRefusedForGood, {kButtonSetting, kButtonCancel});
                    break;
            }
        });
}

void StoragePermission::OnButton(const std::string& button) {
    if (button == kButtonOk) {
        engine::Log::Info("Grant Permission : STORAGE");
        engine::Platform::Current().RequestPermission(
            kPermission, [this](engine::PermissionOutcome outcome, const std::string&) {
                if (outcome == engine::PermissionOutcome::Granted) {
                    engine::Log::Info("Grant Permission : Granted");
                } else {
                    // Denied and DeniedForGood end alike here, which keeps repeated refusals from
                    // circling through the OK dialog.
                    ShowDialog(kStringRefusedForGood, {kButtonSetting, kButtonCancel});
                }
            });
    } else if (button == kButtonSetting) {
        OpenAppSettings();
    } else if (button == kButtonCancel) {
        ShowDialog(kStringQuit, {kButtonQuit});
    } else if (button == kButtonQuit) {
        if (quitApp_) quitApp_();
    }
}

void StoragePermission::OpenAppSettings() {
    // Set before the activity starts, so that the focus gained on return is recognised as the end
    // of this trip.
    isWaitAppSetting = true;
    auto& platform = engine::Platform::Current();
    engine::AppIntent intent;
    intent.action = kSettingsAction;
    intent.data = kPackageUriScheme + platform.PackageName();
    intent.category = kSettingsCategory;
    intent.flags = kFlagActivityNewTask;
    platform.StartActivity(intent);
}

void StoragePermission::OnApplicationFocus(bool focus) {
    // Losing focus, or gaining it without a settings trip, changes nothing. Clearing the flag next
    // makes one trip cause one check.
    if (!focus || !isWaitAppSetting) return;
    isWaitAppSetting = false;
    if (!Check()) ShowDialog(kStringQuit, {kButtonQuit});
}
