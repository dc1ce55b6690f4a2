// EngineTest: an engine of its own for each test (fixed step, nothing drawn,
// no platform), brought up and taken down as the app does it, with the errors
// and warnings logged during the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(engine_, nullptr) << "an engine of an earlier test is still alive";
        logId_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            std::lock_guard lock(logMutex_);  // workers log too
            if (level == engine::LogLevel::Error) errors_.emplace_back(text);
            if (level == engine::LogLevel::Warning) warnings_.emplace_back(text);
        });
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::RemoveListener(logId_);
    }
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) loop_.RunFrame();
    }
    int ErrorsWith(std::string_view fragment) { return LinesWith(errors_, fragment); }
    int WarningsWith(std::string_view fragment) { return LinesWith(warnings_, fragment); }
    void ClearLog() {
        std::lock_guard lock(logMutex_);
        errors_.clear();
        warnings_.clear();
    }
    std::size_t ErrorCount() {
        std::lock_guard lock(logMutex_);
        return errors_.size();
    }

    std::unique_ptr<engine::Engine> engine_ = engine::Engine::Create({});
    engine::FrameLoop& loop_ = engine_->loop();
    std::mutex logMutex_;
    std::vector<std::string> errors_;
    std::vector<std::string> warnings_;

private:
    int LinesWith(const std::vector<std::string>& lines, std::string_view fragment) {
        std::lock_guard lock(logMutex_);
        int n = 0;
        for (auto& line : lines)
            if (line.find(fragment) != std::string::npos) ++n;
        return n;
    }
    int logId_ = 0;
};
