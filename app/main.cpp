// vornika: the dress-up app. See README.md for the options and the script
// language.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

struct CommandLine {
    AppOptions options;
    std::string scriptFile;
    bool demo = false;
    bool headless = false;
    bool helpScript = false;
    bool markdown = false;
    std::string server;
};

bool Parse(int argc, char** argv, CommandLine& cl) {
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
            int w = 0, h = 0;
            if (std::sscanf(value.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 ||
                h > 8192) {
                std::fprintf(stderr, "vornika: --size is WxH, e.g. 540x960\n");
                return false;
            }
            cl.options.width = w;
            cl.options.height = h;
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
        auto text = engine::ReadFileText(cl.scriptFile);
        if (!text) {
            std::fprintf(stderr, "vornika: cannot read script %s\n", cl.scriptFile.c_str());
            return 2;
        }
        return RunScript(cl.options, cl.scriptFile, *text);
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
