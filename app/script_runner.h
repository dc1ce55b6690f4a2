// ScriptRunner: drives the running app from a script, one command a line.
// The commands are the table in app/script_commands.h (also the README's and
// `--help-script`'s); an unknown command or a failed expectation names its
// line and makes Run answer false.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class VornikaApp;

class ScriptRunner {
public:
    ScriptRunner(VornikaApp& app, std::string sourceName);
    ~ScriptRunner();

    // Parses and runs the script text. True when every expectation held.
    bool Run(const std::string& text);
    const std::string& failure() const { return failure_; }

    // For the command handlers.
    VornikaApp& app() { return app_; }
    // Records and logs "<source>:<line>: <message>"; answers false.
    bool Fail(int line, const std::string& message);
    // Runs one frame; false (with a failure) when the app quit or a dialog
    // answer did not fit.
    bool Step(int line);
    // Every log line written since the runner started.
    const std::vector<std::string>& logLines() const { return logLines_; }
    bool framesStarted() const { return framesStarted_; }

private:
    bool Execute(int line, const std::string& command, const std::string& argument);

    VornikaApp& app_;
    std::string sourceName_;
    std::string failure_;
    std::vector<std::string> logLines_;
    int logListener_ = 0;
    bool framesStarted_ = false;
};
