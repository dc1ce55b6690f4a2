// Test support for the persistence tests: a fresh data directory on the
// scripted platform, a host object carrying SaveData, and a capture of the
// log lines written meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"
#include "engine/platform/scripted_platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "persistence/account_save.h"
#include "persistence/save_data.h"

struct LogLine {
    engine::LogLevel level;
    std::string text;
};

// Records every log line while it lives.
class LogCapture {
public:
    LogCapture() {
        id_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // A line at `level` that contains `fragment`.
    bool Has(engine::LogLevel level, std::string_view fragment) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
            return line.level == level && line.text.find(fragment) != std::string::npos;
        });
    }
    bool HasExactly(engine::LogLevel level, std::string_view text) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const LogLine& line) { return line.level == level && line.text == text; });
    }
    std::size_t Count(engine::LogLevel level) const {
        return std::count_if(lines_.begin(), lines_.end(),
                             [&](const LogLine& line) { return line.level == level; });
    }

private:
    int id_ = 0;
    std::vector<LogLine> lines_;
};

class PersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir_ = std::filesystem::temp_directory_path() /
                   (std::string("vornika-h2-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dataDir_);
        auto platform = std::make_unique<engine::ScriptedPlatform>(dataDir_);
        platform_ = platform.get();
        engine::Platform::SetCurrent(std::move(platform));
        AccountSave::Instance()->Reset();
        host_ = engine::GameObject::Create("Host");
        save_ = host_->AddComponent<SaveData>();
    }

    void TearDown() override {
        engine::World::Get().Clear();
        AccountSave::Instance()->Reset();
        std::filesystem::remove_all(dataDir_);
    }

    std::filesystem::path File(const std::string& name) const { return dataDir_ / name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
    std::vector<std::uint8_t> Bytes(const std::string& name) const {
        return engine::ReadFileBytes(File(name)).value_or(std::vector<std::uint8_t>{});
    }
    void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        ASSERT_TRUE(engine::WriteFileAtomic(File(name), bytes));
    }
    // Names in the data directory other than the settings store.
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(dataDir_)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir_)) {
            if (entry.path().filename() != "prefs.json") names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dataDir_;
    engine::ScriptedPlatform* platform_ = nullptr;
    engine::GameObject* host_ = nullptr;
    SaveData* save_ = nullptr;
    LogCapture log_;
};
