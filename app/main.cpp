// vornika: the dress-up app. See README.md for the options and the script
// language.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/demo_script.h"
#include "app/script_commands.h"
#include "app/script_runner.h"
#include "app/vornika_app.h"
#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace {

void PrintUsage() {
    std::puts(
        "usage: vornika [--headless] [--data-dir DIR] [--gallery-dir DIR] [--language ko|en|ja]\n"
        "               [--size WxH] [--server URL] [--script FILE] [--demo]\n"
        "       vornika --help-script [--markdown]");
}

// A script is a list of commands: anything longer is not one.
constexpr std::size_t kMaxScriptBytes = std::size_t{1} << 20;
constexpr int kMinSide = 64;
constexpr int kMaxSide = 8192;

struct CommandLine {
    AppOptions options;
    std::string scriptFile;
    std::string scriptText;  // read while the command line is checked
    bool demo = false;
    bool headless = false;
    bool helpScript = false;
    bool markdown = false;
    std::string server;
};

// "WxH": two whole numbers from kMinSide to kMaxSide and nothing else.
std::optional<std::pair<int, int>> ParseSize(std::string_view text) {
    auto side = [](std::string_view digits) -> std::optional<int> {
        if (digits.empty() ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;  // too large
        if (value < kMinSide || value > kMaxSide) return std::nullopt;
        return value;
    };
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto width = side(text.substr(0, x));
    auto height = side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

bool ParseOptions(int argc, char** argv, CommandLine& cl) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vornika: %s needs a value\n", arg.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--demo") {
            cl.demo = true;
        } else if (arg == "--data-dir") {
            if (!next(value)) return false;
            cl.options.dataDirectory = value;
        } else if (arg == "--gallery-dir") {
            if (!next(value)) return false;
            cl.options.galleryRoot = value;
        } else if (arg == "--language") {
            if (!next(value)) return false;
            if (value != "ko" && value != "en" && value != "ja") {
                std::fprintf(stderr, "vornika: --language is ko, en or ja\n");
                return false;
            }
            cl.options.language = value;
        } else if (arg == "--size") {
            if (!next(value)) return false;
            auto size = ParseSize(value);
            if (!size) {
                std::fprintf(stderr,
                             "vornika: --size is WxH with sides from %d to %d, e.g. 540x960 (not \"%s\")\n",
                             kMinSide, kMaxSide, value.c_str());
                return false;
            }
            cl.options.width = size->first;
            cl.options.height = size->second;
        } else if (arg == "--server") {
            if (!next(cl.server)) return false;
        } else if (arg == "--script") {
            if (!next(cl.scriptFile)) return false;
        } else if (arg == "--help-script") {
            cl.helpScript = true;
        } else if (arg == "--markdown") {
            cl.markdown = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintUsage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "vornika: unknown option %s\n", arg.c_str());
            PrintUsage();
            return false;
        }
    }
    return true;
}

// Reads the options, then refuses at once what would fail later: a script
// that cannot be read (a directory, a device, a pipe, an oversized file) and
// a data directory that cannot be made or takes no files.
bool Parse(int argc, char** argv, CommandLine& cl) {
    if (!ParseOptions(argc, argv, cl)) return false;
    if (!cl.scriptFile.empty()) {
        auto text = engine::ReadFileText(cl.scriptFile, kMaxScriptBytes);
        if (!text) {
            std::fprintf(stderr, "vornika: cannot read script: %s\n", text.error().c_str());
            return false;
        }
        cl.scriptText = std::move(*text);
    }
    if (!cl.options.dataDirectory.empty()) {
        if (auto ready = engine::PrepareDataDirectory(cl.options.dataDirectory); !ready) {
            std::fprintf(stderr, "vornika: --data-dir cannot hold the app's files: %s\n",
                         ready.error().c_str());
            return false;
        }
    }
    return true;
}

int RunScript(AppOptions options, const std::string& name, const std::string& text) {
    options.scripted = true;
    auto app = VornikaApp::Create(options);
    if (!app) return 2;
    ScriptRunner runner(*app, name);
    bool ok = runner.Run(text);
    if (!ok) {
        std::fprintf(stderr, "vornika: script failed: %s\n", runner.failure().c_str());
        return 1;
    }
    std::fprintf(stderr, "vornika: script %s passed (%lld frames)\n", name.c_str(),
                 static_cast<long long>(app->frameCount()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    if (!Parse(argc, argv, cl)) return 2;
    if (cl.helpScript) {
        std::fputs((cl.markdown ? ScriptCommandsMarkdown() : ScriptCommandsHelp()).c_str(), stdout);
        return 0;
    }
    cl.options.contentRoot = VornikaApp::DefaultContentRoot(argv[0]);
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    cl.options.headless = cl.headless || !display;

    if (!cl.scriptFile.empty()) {
        return RunScript(cl.options, cl.scriptFile, cl.scriptText);
    }

    if (!cl.demo && !cl.options.headless) {
        // A desktop session: the window, real time, real sound.
        cl.options.silentAudio = false;
        auto app = VornikaApp::Create(cl.options);
        if (!app) return 2;
        app->RunInteractive();
        return 0;
    }

    // The demo walks the app headless (also what a run without a display does).
    if (cl.options.dataDirectory.empty()) {
        char pattern[] = "/tmp/vornika-demo-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("vornika: cannot make a data directory");
            return 2;
        }
        cl.options.dataDirectory = pattern;
    }
    if (cl.options.galleryRoot.empty()) cl.options.galleryRoot = cl.options.dataDirectory / "Pictures";
    int result = RunScript(cl.options, "demo", DemoScript());
    std::printf("Vornika demo %s.\n  data directory: %s\n  gallery:        %s\n",
                result == 0 ? "finished" : "failed", cl.options.dataDirectory.c_str(),
                cl.options.galleryRoot.c_str());
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(cl.options.dataDirectory, ec))
        if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    for (auto& file : files) std::printf("    %s\n", file.c_str());
    return result;
}
