/*
 * Answers the engine's platform calls with SDL, the session bus and the environment. Callbacks for
 * dialogs and permissions go through the main-thread queue, so they run after the call that asked
 * for them has returned. Paths and the language are found by trying sources in a fixed order,
 * explicit settings first and a built-in default last. The data directory and the preferences are
 * set up on first use and kept, and the preferences rely on the data directory being readied
 * before them.
 */
#include "engine/platform/desktop_platform.h"

#include <SDL.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <systemd/sd-bus.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/file_util.h"

namespace engine {

DesktopPlatform::DesktopPlatform(DesktopPlatformSettings settings) : settings_(std::move(settings)) {}

void DesktopPlatform::ShowDialog(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& captions,
                                 std::function<void(const std::string&)> onDone) {
    // The button entries borrow the captions' characters. That holds because SDL_ShowMessageBox
    // blocks until the dialog is closed, while captions is still alive.
    std::vector<SDL_MessageBoxButtonData> buttons;
    // SDL lists buttons right to left on some desktops; give them in reverse
    // so they read in the order given.
    for (int i = static_cast<int>(captions.size()) - 1; i >= 0; --i) {
        Uint32 flags = 0;
        // Return picks the first caption and Escape the last; a single caption gets both flags.
        // The button id is the caption's own index, so the reversed order does not affect which
        // caption is reported.
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == static_cast<int>(captions.size()) - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, i, captions[static_cast<std::size_t>(i)].c_str()});
    }
    SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION,       window_,        title.c_str(), message.c_str(),
                            static_cast<int>(buttons.size()), buttons.data(), nullptr};
    // Stays -1 when the box is closed without a button, and onDone then receives an empty caption.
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

namespace {

// A file:// URL with every byte outside the unreserved set and "/" escaped.
std::string FileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += char(c);
        } else {
            url += fmt::format("%{:02X}", c);
        }
    }
    return url;
}

// Asks the desktop's file manager to open the file's folder with the file
// selected (org.freedesktop.FileManager1.ShowItems on the session bus).
bool ShowItemInFileManager(const std::string& url, std::string& why) {
    sd_bus* bus = nullptr;
    // sd-bus calls return a negative errno on failure, hence the sign change before strerror.
    if (int rc = sd_bus_open_user(&bus); rc < 0) {
        why = fmt::format("no session bus ({})", std::strerror(-rc));
        return false;
    }
    // Bounds the wait to three seconds, since the call blocks this thread until the file manager
    // replies.
    sd_bus_set_method_call_timeout(bus, 3'000'000);  // microseconds
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The signature "ass" is an array of strings followed by a string: 1 is the array's length,
    // the URL its one element, and "" the startup id.
    const int rc = sd_bus_call_method(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                      "org.freedesktop.FileManager1", "ShowItems", &error, &reply, "ass", 1,
                                      url.c_str(), "");
    // The text is copied into why before the error that owns it is freed below.
    if (rc < 0) why = error.message ? error.message : std::strerror(-rc);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return rc >= 0;
}

}  // namespace

void DesktopPlatform::Share(const ShareRequest& request) {
    // The desktop has no share sheet: the file manager shows the shared file
    // selected in its folder; without one on the session bus, the folder opens.
    for (auto& [path, mime] : request.files) {
        std::string why;
        // The fallback is decided file by file, so one failure does not stop the rest from being
        // shown.
        if (ShowItemInFileManager(FileUrl(path), why)) continue;
        Log::Info(fmt::format("the file manager cannot show {} ({}); opening its folder", path, why));
        OpenURL(FileUrl(std::filesystem::path(path).parent_path()));
    }
}

// Looks for an interface other than loopback that is up, running and has an address. True
// therefore means a usable link, not that some server can be reached.
bool DesktopPlatform::IsNetworkReachable() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs may list interfaces with a null address; those do not count.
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
            // Copied into the path before SDL's buffer is freed.
            dataDirectory_ = pref;
            SDL_free(pref);
        } else {
            const char* home = std::getenv("HOME");
            dataDirectory_ = std::filesystem::path(home ? home : ".") / ".local/share/Vornika";
        }
    }
    if (!dataDirectoryPrepared_) {
        // Set before the attempt, so a failure is logged once instead of on every call; the path
        // is still returned.
        dataDirectoryPrepared_ = true;
        if (auto prepared = PrepareDataDirectory(dataDirectory_); !prepared) {
            Log::Error(fmt::format("data directory: {}; nothing can be saved", prepared.error()));
        }
    }
    return dataDirectory_;
}

std::filesystem::path DesktopPlatform::GalleryRoot() {
    if (!settings_.galleryRoot.empty()) return settings_.galleryRoot;
    // A variable that is set but empty counts as unset, here and for the ones below.
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) return pictures;
    const char* home = std::getenv("HOME");
    const std::filesystem::path homeDir(home && *home ? home : ".");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path configDir =
        config && *config ? std::filesystem::path(config) : homeDir / ".config";
    if (auto fromFile = PicturesDirFromUserDirs(configDir / "user-dirs.dirs", homeDir); !fromFile.empty())
        return fromFile;
    return homeDir / "Pictures";
}

std::filesystem::path DesktopPlatform::PicturesDirFromUserDirs(const std::filesystem::path& file,
                                                               const std::filesystem::path& home) {
    // Lines of the form XDG_PICTURES_DIR="$HOME/Pictures" (or an absolute path).
    std::ifstream in(file);
    std::string line, value;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (line.compare(start, key.size(), key) != 0) continue;
        // The loop goes on after a match, so the last assignment wins, as it would if a shell read
        // the file.
        value = line.substr(start + key.size());
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    // The size check comes first because a lone quote is both front and back, and size() - 2 would
    // then wrap around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    std::string path;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash yields the character after it, so \" becomes a plain quote; one at the very
        // end is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size()) {
            path += value[++i];
        } else {
            path += value[i];
        }
    }
    if (path.starts_with("$HOME")) {
        const std::string rest = path.substr(5);
        // Accepts "$HOME" only as a whole path component: with home /home/user, "$HOME/Pictures"
        // gives /home/user/Pictures, while "$HOMEPictures" is refused.
        if (!rest.empty() && rest.front() != '/') return {};
        path = home.string() + rest;
    }
    // Relative paths are refused. The home check that follows compares twice because
    // lexically_normal keeps a trailing slash, which makes "/home/user/" and "/home/user" unequal.
    if (path.empty() || path.front() != '/') return {};
    // "$HOME/" alone means "no such folder" to the XDG tools.
    if (std::filesystem::path(path).lexically_normal() == home.lexically_normal() ||
        std::filesystem::path(path).lexically_normal() == (home / "").lexically_normal())
        return {};
    return path;
}

KeyValueStore& DesktopPlatform::Prefs() {
    // Going through PersistentDataPath makes sure the directory has been prepared before the store
    // is built on it.
    if (!prefs_) prefs_ = std::make_unique<KeyValueStore>(PersistentDataPath() / "prefs.json");
    return *prefs_;
}

// Takes the leading letters in lower case: "pt-BR" gives "pt". "C.UTF-8" gives "c", which names no
// language and so becomes "en", as does an empty string.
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
    // The usual POSIX precedence. The first non-empty variable decides, so LC_ALL=C gives "en"
    // without SDL being asked.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) return LanguageFromLocale(value);
    }
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL lists locales by preference, so the first is taken. Its code is copied before the
        // single SDL_free releases the whole list.
        std::string language = locales[0].language ? LanguageFromLocale(locales[0].language) : "en";
        SDL_free(locales);
        return language;
    }
    return "en";
}

}  // namespace engine
