// Test support for the persistence tests: a fresh data directory on the
// scripted platform, a host object carrying SaveData, and a capture of the
// log lines written meanwhile (tests/support).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
#include "persistence/save_file_codec.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using test_support::LogCapture;

// Ways a file can stand under a save file's name and still give no record:
// each makes one at the path given.
struct Unusable {
    const char* what;
    const char* says;  // in the warning
    std::function<void(const std::filesystem::path&)> make;
};

inline std::vector<Unusable> UnusableFiles() {
    SaveContext hat;
    hat.GetItemState(EquipPosition::Hat)->equipItemID = 5;
    const auto good = SaveFileCodec::EncodeSaveContext(hat);
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    return {
        {"cut short", "cannot be decoded",
         [cut](const std::filesystem::path& file) { ASSERT_TRUE(engine::WriteFileAtomic(file, cut)); }},
        {"a directory", "is a directory",
         [](const std::filesystem::path& file) { std::filesystem::create_directories(file / "inside"); }},
        {"an I/O error", "Input/output error",
         [](const std::filesystem::path& file) { std::filesystem::create_symlink("/proc/self/mem", file); }},
        {"a pipe", "is not a regular file",
         [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    };
}

class PersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto platform = std::make_unique<engine::ScriptedPlatform>(dataDir_);
        platform_ = platform.get();
        engine::Platform::SetCurrent(std::move(platform));
        host_ = engine::GameObject::Create("Host");
        save_ = host_->AddComponent<SaveData>();
    }

    void TearDown() override {
        engine::World::Get().Clear();
        dir_.Remove();
        // The scripted platform holds every HTTP request back: left installed,
        // it would stall the requests of the tests that run after this one.
        engine::Platform::SetCurrent(nullptr);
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

    test_support::TempDir dir_{"vornika-persistence"};
    const std::filesystem::path& dataDir_ = dir_.path();
    engine::ScriptedPlatform* platform_ = nullptr;
    engine::GameObject* host_ = nullptr;
    SaveData* save_ = nullptr;
    LogCapture log_;
};
