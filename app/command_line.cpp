/*
 * Turns the argument list into a checked CommandLine in two passes. The first walks the arguments
 * once, storing each option or returning an error at the first bad one; the second touches the
 * disk, reading the script and preparing the data directory. A request for help returns between
 * the two, so it needs neither a readable script nor a writable directory.
 */
#include "app/command_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "app/sign_in/sign_in_settings.h"
#include "engine/platform/file_util.h"
#include "server/validate_server_manager.h"

const char* CommandLine::Usage() {
    return "usage: vornika [--headless] [--data-dir DIR] [--gallery-dir DIR] [--language ko|en|ja]\n"
           "               [--size WxH] [--server URL] [--sign-in KEY=VALUE]... [--script FILE] [--demo]\n"
           "       vornika --help-script [--markdown]";
}

std::optional<std::pair<int, int>> CommandLine::ParseSize(std::string_view text) {
    // Checks one side of the size. The digit test comes first because from_chars would accept a
    // minus sign or stop quietly at trailing text.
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
    // Splits at the first 'x': "540x960" gives 540 and 960, while "540x960x2" leaves "960x2" as
    // the height and fails the digit test. "32x960" fails because 32 is below kMinSide.
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto width = side(text.substr(0, x));
    auto height = side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

engine::Result<CommandLine> CommandLine::Parse(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        // Moves the loop's own index, so the value is not read again as an option. Whatever
        // follows is taken as the value: "--script --demo" names a script file called "--demo".
        auto next = [&]() -> bool {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        // A new option that takes a value must be added to this list as well as to the chain
        // below, or its branch would see an empty value.
        const bool takesValue = arg == "--data-dir" || arg == "--gallery-dir" || arg == "--language" ||
                                arg == "--size" || arg == "--server" || arg == "--script" ||
                                arg == "--sign-in";
        if (takesValue && !next()) return engine::Error{fmt::format("{} needs a value", arg)};

        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--demo") {
            cl.demo = true;
        } else if (arg == "--data-dir") {
            cl.options.dataDirectory = value;
        } else if (arg == "--gallery-dir") {
            cl.options.galleryRoot = value;
        } else if (arg == "--language") {
            if (value != "ko" && value != "en" && value != "ja")
                return engine::Error{"--language is ko, en or ja"};
            cl.options.language = value;
        } else if (arg == "--size") {
            auto size = ParseSize(value);
            if (!size) {
                return engine::Error{
                    fmt::format("--size is WxH with sides from {} to {}, e.g. 540x960 (not \"{}\")", kMinSide,
                                kMaxSide, value)};
            }
            cl.options.width = size->first;
            cl.options.height = size->second;
        } else if (arg == "--server") {
            // The normalized form is stored in both places, so the two copies agree.
            auto url = ValidateServerManager::NormalizeBaseUri(value);
            if (!url)
                return engine::Error{
                    fmt::format("--server is the game server's http:// or https:// URL (not \"{}\")", value)};
            cl.server = *url;
            cl.options.serverUrl = *url;
        } else if (arg == "--sign-in") {
            // A fresh scratch object checks this pair alone and is then dropped; the raw text is
            // kept. Unlike the other options, a repeated --sign-in adds to the list instead of
            // replacing the earlier value.
            SignInSettings scratch;
            if (auto status = scratch.Set(value); !status)
                return engine::Error{fmt::format("--sign-in: {}", status.error())};
            cl.options.signIn.push_back(value);
        } else if (arg == "--script") {
            cl.scriptFile = value;
        } else if (arg == "--help-script") {
            cl.helpScript = true;
        } else if (arg == "--markdown") {
            cl.markdown = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else {
            return engine::Error{fmt::format("unknown option {}\n{}", arg, Usage())};
        }
    }
    // Reached only after the whole list is parsed, so an unknown option beside --help is still an
    // error.
    if (cl.help || cl.helpScript) return cl;

    // Read now: a directory, a device or a pipe in its place, or something far
    // too long, is refused before anything starts.
    if (!cl.scriptFile.empty()) {
        auto text = engine::ReadFileText(cl.scriptFile, kMaxScriptBytes);
        if (!text) return engine::Error{fmt::format("cannot read the script: {}", text.error())};
        cl.scriptText = std::move(*text);
    }
    // A run whose data directory takes no files would save nothing and say so
    // only in the log.
    if (!cl.options.dataDirectory.empty()) {
        if (auto ready = engine::PrepareDataDirectory(cl.options.dataDirectory); !ready)
            return engine::Error{fmt::format("--data-dir cannot hold the app's files: {}", ready.error())};
    }
    return cl;
}
