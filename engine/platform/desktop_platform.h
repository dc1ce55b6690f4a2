// DesktopPlatform: the platform of a desktop session. Dialogs are SDL message
// boxes, links open in the desktop's handler, the data directory is SDL's
// per-user pref path (or --data-dir), the gallery is the user's pictures
// folder (or --gallery-dir). The data directory is readied on first use
// (PrepareDataDirectory: created, checked, cleared of interrupted writes).
// A desktop has no runtime storage permission, so it is always granted.
#pragma once

#include "engine/platform/platform.h"

struct SDL_Window;

namespace engine {

struct DesktopPlatformSettings {
    std::filesystem::path dataDirectory;  // empty: SDL's pref path
    std::filesystem::path galleryRoot;    // empty: $XDG_PICTURES_DIR, user-dirs.dirs, or ~/Pictures
    std::string language;                 // empty: from the locale
};

class DesktopPlatform : public Platform {
public:
    explicit DesktopPlatform(DesktopPlatformSettings settings);

    void SetWindow(SDL_Window* window) { window_ = window; }

    void ShowDialog(const std::string& title, const std::string& message,
                    const std::vector<std::string>& captions,
                    std::function<void(const std::string&)> onDone) override;
    bool HasPermission(const std::string&) override { return true; }
    void RequestPermission(const std::string& permission,
                           std::function<void(PermissionOutcome, const std::string&)> onDone) override;
    void StartActivity(const AppIntent& intent) override;
    std::string PackageName() override { return "com.vornika.app"; }
    void OpenURL(const std::string& url) override;
    void Share(const ShareRequest& request) override;
    bool IsNetworkReachable() override;
    std::filesystem::path PersistentDataPath() override;
    std::filesystem::path GalleryRoot() override;
    // XDG_PICTURES_DIR from a user-dirs.dirs file, "$HOME" replaced by `home`;
    // empty when the file does not name one.
    static std::filesystem::path PicturesDirFromUserDirs(const std::filesystem::path& file,
                                                         const std::filesystem::path& home);
    KeyValueStore& Prefs() override;
    std::string SystemLanguage() override;
    std::string AppVersion() override { return VORNIKA_VERSION; }
    void Quit() override { quitRequested_ = true; }
    bool QuitRequested() override { return quitRequested_; }

    // The language code of a locale string such as "ko_KR.UTF-8".
    static std::string LanguageFromLocale(std::string_view locale);

private:
    DesktopPlatformSettings settings_;
    std::filesystem::path dataDirectory_;
    bool dataDirectoryPrepared_ = false;
    std::unique_ptr<KeyValueStore> prefs_;
    SDL_Window* window_ = nullptr;
    bool quitRequested_ = false;
};

}  // namespace engine
