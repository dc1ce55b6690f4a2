#include "engine/platform/desktop_platform.h"

#include <SDL.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/file_util.h"

namespace engine {

DesktopPlatform::DesktopPlatform(DesktopPlatformSettings settings) : settings_(std::move(settings)) {}

void DesktopPlatform::ShowDialog(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& captions,
                                 std::function<void(const std::string&)> onDone) {
    std::vector<SDL_MessageBoxButtonData> buttons;
    // SDL lists buttons right to left on some desktops; give them in reverse
    // so they read in the order given.
    for (int i = static_cast<int>(captions.size()) - 1; i >= 0; --i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == static_cast<int>(captions.size()) - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, i, captions[static_cast<std::size_t>(i)].c_str()});
    }
    SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION,       window_,        title.c_str(), message.c_str(),
                            static_cast<int>(buttons.size()), buttons.data(), nullptr};
    int pressed = -1;
    std::string caption;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        Log::Warning(
            fmt::format("dialog could not be shown ({}); answered with its last button", SDL_GetError()));
        if (!captions.empty()) caption = captions.back();
    } else if (pressed >= 0 && pressed < static_cast<int>(captions.size())) {
        caption = captions[static_cast<std::size_t>(pressed)];
    }
    MainThread::Post([onDone = std::move(onDone), caption] {
        if (onDone) onDone(caption);
    });
}

void DesktopPlatform::RequestPermission(const std::string& permission,
                                        std::function<void(PermissionOutcome, const std::string&)> onDone) {
    MainThread::Post([onDone = std::move(onDone), permission] {
        if (onDone) onDone(PermissionOutcome::Granted, permission);
    });
}

void DesktopPlatform::StartActivity(const AppIntent& intent) {
    Log::Info(fmt::format("no system settings page on the desktop for {} {}", intent.action, intent.data));
}

void DesktopPlatform::OpenURL(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) Log::Warning(fmt::format("cannot open link: {}", SDL_GetError()));
}

void DesktopPlatform::Share(const ShareRequest& request) {
    // The desktop has no share sheet: show the shared file in its folder.
    for (auto& [path, mime] : request.files) {
        auto folder = std::filesystem::path(path).parent_path();
        OpenURL("file://" + folder.string());
    }
}

bool DesktopPlatform::IsNetworkReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr) continue;
        bool up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        if (up && !(entry->ifa_flags & IFF_LOOPBACK)) {
            reachable = true;
            break;
        }
    }
    freeifaddrs(list);
    return reachable;
}

std::filesystem::path DesktopPlatform::PersistentDataPath() {
    if (dataDirectory_.empty()) {
        if (!settings_.dataDirectory.empty()) {
            dataDirectory_ = settings_.dataDirectory;
        } else if (char* pref = SDL_GetPrefPath("Vornika", "Vornika")) {
            dataDirectory_ = pref;
            SDL_free(pref);
        } else {
            const char* home = std::getenv("HOME");
            dataDirectory_ = std::filesystem::path(home ? home : ".") / ".local/share/Vornika";
        }
    }
    if (!dataDirectoryPrepared_) {
        dataDirectoryPrepared_ = true;
        if (auto prepared = PrepareDataDirectory(dataDirectory_); !prepared) {
            Log::Error(fmt::format("data directory: {}; nothing can be saved", prepared.error()));
        }
    }
    return dataDirectory_;
}

std::filesystem::path DesktopPlatform::GalleryRoot() {
    if (!settings_.galleryRoot.empty()) return settings_.galleryRoot;
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) return pictures;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / "Pictures";
}

KeyValueStore& DesktopPlatform::Prefs() {
    if (!prefs_) prefs_ = std::make_unique<KeyValueStore>(PersistentDataPath() / "prefs.json");
    return *prefs_;
}

std::string DesktopPlatform::LanguageFromLocale(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code == "c" || code == "posix") return "en";
    return code.empty() ? "en" : code;
}

std::string DesktopPlatform::SystemLanguage() {
    if (!settings_.language.empty()) return settings_.language;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) return LanguageFromLocale(value);
    }
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string language = locales[0].language ? LanguageFromLocale(locales[0].language) : "en";
        SDL_free(locales);
        return language;
    }
    return "en";
}

}  // namespace engine
