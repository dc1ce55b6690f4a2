// vornika: the dress-up app. See README.md for the options and the script
// language.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/demo_script.h"
#include "app/script_commands.h"
#include "app/script_runner.h"
#include "app/vornika_app.h"
#include "engine/core/log.h"

namespace {

// Runs one script in a new app and returns the process exit code: 0 when it passed, 1 when it
// failed, 2 when the app could not be created. The options are taken by value, so setting scripted
// does not reach the caller's copy.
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
    auto parsed = CommandLine::Parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "vornika: %s\n", parsed.error().c_str());
        return 2;
    }
    CommandLine& cl = *parsed;
    // Both help branches return before an app or a directory is created, so they work without
    // content or a display.
    if (cl.help) {
        std::puts(CommandLine::Usage());
        return 0;
    }
    if (cl.helpScript) {
        std::fputs((cl.markdown ? ScriptCommandsMarkdown() : ScriptCommandsHelp()).c_str(), stdout);
        return 0;
    }
    cl.options.contentRoot = VornikaApp::DefaultContentRoot(argv[0]);
    // Either variable being set counts as a display, even with an empty value, since only the
    // pointer is tested.
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    cl.options.headless = cl.headless || !display;

    // A script file takes precedence over both the demo and the desktop session.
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
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vornika-demo-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("vornika: cannot make a data directory");
            return 2;
        }
        cl.options.dataDirectory = pattern;
    }
    // Follows the data directory's choice because the default gallery is a folder inside it.
    if (cl.options.galleryRoot.empty()) cl.options.galleryRoot = cl.options.dataDirectory / "Pictures";
    int result = RunScript(cl.options, "demo", DemoScript());
    std::printf("Vornika demo %s.\n  data directory: %s\n  gallery:        %s\n",
                result == 0 ? "finished" : "failed", cl.options.dataDirectory.c_str(),
                cl.options.galleryRoot.c_str());
    std::vector<std::string> files;
    std::error_code ec;
    // If the directory cannot be opened, ec takes the error and the loop has no entries.
    // Subfolders such as Pictures are neither entered nor listed.
    for (auto& entry : std::filesystem::directory_iterator(cl.options.dataDirectory, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting keeps the output the same between runs.
    std::sort(files.begin(), files.end());
    for (auto& file : files) std::printf("    %s\n", file.c_str());
    return result;
}
