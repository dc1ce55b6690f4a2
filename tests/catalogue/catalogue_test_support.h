// Test support for the catalogue tests: a capture of the log lines written
// meanwhile, and a fixture that serves catalogue tables from a temporary
// content root ("[]" for every table unless a test writes its own).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace catalogue_test {

// Records every error line while it lives.
class ErrorLog {
public:
    ErrorLog() {
        id_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::Error) lines_.emplace_back(text);
        });
    }
    ~ErrorLog() { engine::Log::RemoveListener(id_); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    bool Has(std::string_view text) const {
        return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
    }
    bool HasContaining(std::string_view fragment) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
    }

private:
    int id_ = 0;
    std::vector<std::string> lines_;
};

inline constexpr const char* kTableNames[] = {
    "hairs",    "cloths",    "underwear", "makeup",     "accesary", "background", "expression", "stringset",
    "category", "animation", "color",     "attachitem", "sight",    "Palette",    "camera"};

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                (std::string("vornika-catalogue-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Resources" / "DB");
        for (const char* name : kTableNames) WriteTable(name, "[]");
        engine::Resources::SetContentRoot(root_);
        StyleDB::UnloadDB();
    }

    void TearDown() override {
        StyleDB::UnloadDB();
        engine::Resources::UnloadAll();
        std::filesystem::remove_all(root_);
    }

    // `name` is the file name without ".json", e.g. "hairs" for "DB/hairs".
    void WriteTable(std::string_view name, std::string_view text) {
        std::ofstream out(root_ / "Resources" / "DB" / (std::string(name) + ".json"), std::ios::binary);
        out << text;
    }
    void RemoveTable(std::string_view name) {
        std::filesystem::remove(root_ / "Resources" / "DB" / (std::string(name) + ".json"));
    }

    std::filesystem::path root_;
};

}  // namespace catalogue_test
