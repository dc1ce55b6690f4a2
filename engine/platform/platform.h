// Platform services: everything the app asks of the device, behind one
// interface. DesktopPlatform serves a real desktop (SDL message boxes, the
// URL opener, files under the user's data and pictures folders); the
// ScriptedPlatform serves tests and `--script` runs, where dialogs,
// permissions, focus and the network are answered by the script.
//
// Every completion callback is delivered on the main thread, in a later frame
// than the call that started it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/key_value_store.h"

namespace engine {

class HttpTransport;

enum class PermissionOutcome { Granted, Denied, DeniedForGood };

struct AppIntent {
    std::string action;
    std::string data;
    std::string category;
    int flags = 0;
};

struct ShareRequest {
    std::string title;
    std::string subject;
    std::vector<std::pair<std::string, std::string>> files;  // path, MIME type ("" = let the sheet choose)
};

class Platform {
public:
    virtual ~Platform() = default;

    // ---- dialogs ----------------------------------------------------------
    // A native alert with a title, a message and button captions; `onDone`
    // receives the pressed caption.
    virtual void ShowDialog(const std::string& title, const std::string& message,
                            const std::vector<std::string>& captions,
                            std::function<void(const std::string&)> onDone) = 0;

    // ---- permissions ------------------------------------------------------
    virtual bool HasPermission(const std::string& permission) = 0;
    virtual void RequestPermission(const std::string& permission,
                                   std::function<void(PermissionOutcome, const std::string&)> onDone) = 0;
    // Opens the system settings page described by the intent (the app's
    // details page).
    virtual void StartActivity(const AppIntent& intent) = 0;
    virtual std::string PackageName() = 0;

    // ---- outside world ----------------------------------------------------
    virtual void OpenURL(const std::string& url) = 0;
    virtual void Share(const ShareRequest& request) = 0;
    virtual bool IsNetworkReachable() = 0;
    // A transport that takes every HTTP request instead of the engine's
    // libcurl client (the scripted platform's, for tests); nullptr: libcurl.
    virtual HttpTransport* HttpOverride() { return nullptr; }

    // ---- storage ------------------------------------------------------------
    // The per-app persistent data directory (created on demand).
    virtual std::filesystem::path PersistentDataPath() = 0;
    // The folder under which gallery albums are made.
    virtual std::filesystem::path GalleryRoot() = 0;
    virtual KeyValueStore& Prefs() = 0;

    // ---- the application ----------------------------------------------------
    // ISO 639-1 code of the system language ("ko", "en", "ja", ...).
    virtual std::string SystemLanguage() = 0;
    virtual std::string AppVersion() = 0;
    virtual void Quit() = 0;
    virtual bool QuitRequested() = 0;

    // Focus changes are reported to this listener (set by the app).
    void SetFocusListener(std::function<void(bool)> listener) { focusListener_ = std::move(listener); }
    // The window gained or lost focus (the input dispatch reports it).
    void OnFocusChanged(bool focus) { NotifyFocus(focus); }

    // The instance the app runs on.
    static Platform& Current();
    static void SetCurrent(std::unique_ptr<Platform> platform);
    static bool HasCurrent();

protected:
    void NotifyFocus(bool focus) {
        if (focusListener_) focusListener_(focus);
    }

private:
    std::function<void(bool)> focusListener_;
};

}  // namespace engine
