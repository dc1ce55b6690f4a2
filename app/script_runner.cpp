/*
 * Feeds a script to the running app line by line: Run splits a line into command and argument,
 * Execute finds its table row, and the row's handler gets this runner to call back into. The first
 * false ends the run, so later lines are not executed.
 */
#include "app/script_runner.h"

#include <fmt/format.h>

#include <sstream>

#include "app/script_commands.h"
#include "app/vornika_app.h"
#include "engine/core/log.h"
#include "engine/platform/scripted_platform.h"

ScriptRunner::ScriptRunner(VornikaApp& app, std::string sourceName)
    : app_(app), sourceName_(std::move(sourceName)) {
    logListener_ = engine::Log::AddListener(
        [this](engine::LogLevel, std::string_view message) { logLines_.emplace_back(message); });
}

ScriptRunner::~ScriptRunner() {
    // The listener captures `this`, so it must not outlive the runner.
    engine::Log::RemoveListener(logListener_);
}

bool ScriptRunner::Fail(int line, const std::string& message) {
    failure_ = fmt::format("{}:{}: {}", sourceName_, line, message);
    engine::Log::Error(failure_);
    return false;
}

bool ScriptRunner::Step(int line) {
    if (app_.QuitRequested()) return Fail(line, "the app quit");
    framesStarted_ = true;
    app_.RunFrame();
    if (auto* platform = app_.scriptedPlatform()) {
        // Checked before the quit test, so a dialog failure wins, reported under the line it
        // carries rather than `line`.
        if (auto failure = platform->TakeDialogFailure()) return Fail(failure->line, failure->message);
    }
    if (app_.QuitRequested()) return Fail(line, "the app quit");
    return true;
}

bool ScriptRunner::Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before blanks and `#` lines are skipped, keeping numbers true to the source.
        ++line;
        std::string content = TrimScriptText(raw);
        if (content.empty() || content[0] == '#') continue;
        auto space = content.find(' ');
        // Without a space, npos takes the whole line; "a  b c" gives "a" and "b c".
        std::string command = content.substr(0, space);
        std::string argument = space == std::string::npos ? "" : TrimScriptText(content.substr(space + 1));
        if (!Execute(line, command, argument)) return false;
    }
    return true;
}

bool ScriptRunner::Execute(int line, const std::string& command, const std::string& argument) {
    const ScriptCommand* found = FindScriptCommand(command);
    if (!found) return Fail(line, fmt::format("unknown command \"{}\"", command));
    return found->handler(*this, line, argument);
}
