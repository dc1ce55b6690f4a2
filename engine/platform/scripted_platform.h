// ScriptedPlatform: the platform for tests and `--script` runs. Nothing
// reaches the desktop: dialogs wait until answered, permissions and the
// network are what the script says, and opened links, shares and intents are
// recorded for inspection. Completions are posted to the main-thread queue,
// so they run in the next frame, as on a device. The data directory is
// readied on first use, as on the desktop.
#pragma once

#include <deque>
#include <map>
#include <optional>

#include "engine/core/result.h"
#include "engine/net/held_http_transport.h"
#include "engine/platform/platform.h"

namespace engine {

class ScriptedPlatform : public Platform {
public:
    struct Dialog {
        std::string title;
        std::string message;
        std::vector<std::string> captions;
        std::function<void(const std::string&)> onDone;
    };
    struct DialogFailure {
        int line;
        std::string message;
    };

    explicit ScriptedPlatform(std::filesystem::path dataDirectory, std::filesystem::path galleryRoot = {});

    // ---- Platform -----------------------------------------------------------
    void ShowDialog(const std::string& title, const std::string& message,
                    const std::vector<std::string>& captions,
                    std::function<void(const std::string&)> onDone) override;
    bool HasPermission(const std::string& permission) override;
    void RequestPermission(const std::string& permission,
                           std::function<void(PermissionOutcome, const std::string&)> onDone) override;
    void StartActivity(const AppIntent& intent) override { intents_.push_back(intent); }
    std::string PackageName() override { return "com.vornika.app"; }
    void OpenURL(const std::string& url) override { openedUrls_.push_back(url); }
    void Share(const ShareRequest& request) override { shares_.push_back(request); }
    bool IsNetworkReachable() override { return networkReachable_; }
    HttpTransport* HttpOverride() override { return httpLive_ ? nullptr : &heldHttp_; }
    std::filesystem::path PersistentDataPath() override;
    std::filesystem::path GalleryRoot() override { return galleryRoot_; }
    KeyValueStore& Prefs() override { return prefs_; }
    std::string SystemLanguage() override { return language_; }
    std::string AppVersion() override;
    void Quit() override { quitRequested_ = true; }
    bool QuitRequested() override { return quitRequested_; }

    // ---- the script's side ----------------------------------------------------
    const Dialog* CurrentDialog() const { return dialogs_.empty() ? nullptr : &dialogs_.front(); }
    // Answers the shown dialog; an error when no dialog is shown or it does
    // not offer `caption`.
    Status AnswerDialog(const std::string& caption);
    // Answers the next dialog when it appears (`line` names the script line).
    void QueueDialogAnswer(const std::string& caption, int line);
    bool HasQueuedDialogAnswer() const { return !queuedAnswers_.empty(); }
    std::optional<DialogFailure> TakeDialogFailure();

    void SetPermissionGranted(const std::string& permission, bool granted) { granted_[permission] = granted; }
    void SetDefaultPermissionGranted(bool granted) { defaultGranted_ = granted; }
    void SetRequestOutcome(PermissionOutcome outcome) { requestOutcome_ = outcome; }
    void SetNetworkReachable(bool reachable) { networkReachable_ = reachable; }
    void SetSystemLanguage(std::string language) { language_ = std::move(language); }
    void SendFocus(bool focus);
    // HTTP requests wait in heldHttp() for the script to answer them (the
    // default), or go out to the network through libcurl (live).
    void SetHttpLive(bool live) { httpLive_ = live; }
    bool httpLive() const { return httpLive_; }
    HeldHttpTransport& heldHttp() { return heldHttp_; }

    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    const std::vector<ShareRequest>& shares() const { return shares_; }
    const std::vector<AppIntent>& intents() const { return intents_; }
    int permissionRequests() const { return permissionRequests_; }

private:
    void Complete(Dialog dialog, const std::string& caption);

    std::filesystem::path dataDirectory_;
    std::filesystem::path galleryRoot_;
    bool dataDirectoryPrepared_ = false;
    KeyValueStore prefs_;
    std::deque<Dialog> dialogs_;
    std::deque<std::pair<std::string, int>> queuedAnswers_;
    std::optional<DialogFailure> dialogFailure_;
    std::map<std::string, bool> granted_;
    bool defaultGranted_ = true;
    PermissionOutcome requestOutcome_ = PermissionOutcome::Granted;
    int permissionRequests_ = 0;
    bool networkReachable_ = true;
    bool httpLive_ = false;
    HeldHttpTransport heldHttp_;
    std::string language_ = "en";
    bool quitRequested_ = false;
    std::vector<std::string> openedUrls_;
    std::vector<ShareRequest> shares_;
    std::vector<AppIntent> intents_;
};

}  // namespace engine
