// Test support for the catalogue tests: a capture of the log lines written
// meanwhile, and a fixture that serves catalogue tables from a temporary
// content root ("[]" for every table unless a test writes its own).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace catalogue_test {

// Records every error line while it lives.
class ErrorLog : public test_support::LogCapture {
public:
    ErrorLog() : LogCapture(ErrorsOnly()) {}
};

inline constexpr const char* kTableNames[] = {
    "hairs",    "cloths",    "underwear", "makeup",     "accesary", "background", "expression", "stringset",
    "category", "animation", "color",     "attachitem", "sight",    "Palette",    "camera"};

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Create("Resources/DB");
        for (const char* name : kTableNames) WriteTable(name, "[]");
        engine::Resources::SetContentRoot(root_);
        StyleDB::UnloadDB();
    }

    void TearDown() override {
        StyleDB::UnloadDB();
        engine::Resources::UnloadAll();
        dir_.Remove();
    }

    // `name` is the file name without ".json", e.g. "hairs" for "DB/hairs".
    void WriteTable(std::string_view name, std::string_view text) {
        std::ofstream out(root_ / "Resources" / "DB" / (std::string(name) + ".json"), std::ios::binary);
        out << text;
    }
    void RemoveTable(std::string_view name) {
        std::filesystem::remove(root_ / "Resources" / "DB" / (std::string(name) + ".json"));
    }

    test_support::TempDir dir_{"vornika-catalogue"};
    const std::filesystem::path& root_ = dir_.path();
};

}  // namespace catalogue_test
