// StoragePermission: the flow that gets the app the right to write pictures
// and GIFs to the gallery. A missing permission is explained in a native
// dialog before the system request; every refusal leads to a new request, to
// the app's settings page, or to the notice that the app quits. The
// controller owns one and calls it from its storage operations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class StoragePermission {
public:
    // The Android permission the captures need.
    static constexpr const char* kPermission = "android.permission.WRITE_EXTERNAL_STORAGE";

    // Every dialog of the flow carries this title.
    static constexpr const char* kDialogTitle = "Notice";

    // Dialog button captions; the pressed one comes back to the button handlers.
    static constexpr const char* kButtonOk = "OK";
    static constexpr const char* kButtonSetting = "SETTING";
    static constexpr const char* kButtonCancel = "CANCEL";
    static constexpr const char* kButtonQuit = "QUIT";

    // Messages of the flow, by string-table index.
    static constexpr std::int32_t kStringExplain = 40;         // before the system request
    static constexpr std::int32_t kStringRefusedForGood = 41;  // offers the settings page
    static constexpr std::int32_t kStringQuit = 44;            // the app will quit
    static constexpr std::int32_t kStringRefusedFirst = 46;    // the first request was refused

    // The intent that opens this app's page of the system settings.
    static constexpr const char* kSettingsAction = "android.settings.APPLICATION_DETAILS_SETTINGS";
    static constexpr const char* kSettingsCategory = "android.intent.category.DEFAULT";
    static constexpr const char* kPackageUriScheme = "package:";
    static constexpr int kFlagActivityNewTask = 0x10000000;

    // `quitApp` ends the application (the "QUIT" button).
    explicit StoragePermission(std::function<void()> quitApp);

    // Whether the permission is granted; logs the answer.
    bool Check();
    // Starts the flow when the permission is missing: the explanation first.
    void Ask();
    // The explanation dialog's button: "OK" leads to the system request.
    void OnFirstButton(const std::string& button);
    // The buttons of the later dialogs: ask again, open the settings, give up, quit.
    void OnButton(const std::string& button);
    // Sends the user to the app's settings page; the return is watched in OnApplicationFocus.
    void OpenAppSettings();
    // Back from the settings page without the permission: the notice that the app quits.
    void OnApplicationFocus(bool focus);

    // Set while the user has been sent to the settings page.
    bool isWaitAppSetting = false;

private:
    void ShowDialog(std::int32_t stringIndex, std::vector<std::string> captions);

    std::function<void()> quitApp_;
};
