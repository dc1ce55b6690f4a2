// CommandLine: the executable's options, read and checked before the app
// boots. What would only fail later (a script that cannot be read, a data
// directory that takes no files, a malformed window size) is refused here
// with a message, so a run either starts sound or does not start.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/vornika_app.h"
#include "engine/core/result.h"

struct CommandLine {
    AppOptions options;
    std::string scriptFile;
    std::string scriptText;  // the script's text, read while the options are checked
    std::string server;
    bool demo = false;
    bool headless = false;
    bool help = false;
    bool helpScript = false;
    bool markdown = false;

    // A script is a list of commands: anything longer is not one.
    static constexpr std::size_t kMaxScriptBytes = std::size_t{1} << 20;
    static constexpr int kMinSide = 64;
    static constexpr int kMaxSide = 8192;

    // The usage lines printed for --help and under an unknown option.
    static const char* Usage();

    // Reads argv[1..argc-1]. The error is one line for the user, without the
    // program name; an unknown option's error ends with the usage lines.
    static engine::Result<CommandLine> Parse(int argc, const char* const* argv);

    // "WxH": two whole decimal numbers from kMinSide to kMaxSide and nothing
    // else (no sign, no spaces, no trailing text).
    static std::optional<std::pair<int, int>> ParseSize(std::string_view text);
};
