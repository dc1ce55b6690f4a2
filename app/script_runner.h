// ScriptRunner: drives the running app from a script, one command a line.
// Every command and expectation is documented in the README; an unknown
// command or a failed expectation names its line and makes Run answer false.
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

private:
    bool Execute(int line, const std::string& command, const std::string& argument);
    // Runs one frame; false (with a failure) when the app quit or a dialog
    // answer did not fit.
    bool Step(int line);
    bool Fail(int line, const std::string& message);

    VornikaApp& app_;
    std::string sourceName_;
    std::string failure_;
    std::vector<std::string> logLines_;
    int logListener_ = 0;
    bool framesStarted_ = false;
};
