// TempDir: a directory of the running test's own under the system's
// temporary directory, named after the test. Whatever a crashed earlier run
// left there is removed when it is made, and the directory is removed again
// when it goes. It is not created: call Create(), or let the code under test
// make it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

class TempDir {
public:
    // "<prefix>-<suite>-<test>"; just the prefix outside a test.
    explicit TempDir(std::string_view prefix = "vornika")
        : path_(std::filesystem::temp_directory_path() / Name(prefix)) {
        Remove();
    }
    ~TempDir() { Remove(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Makes the directory (and `relative` inside it); answers the path made.
    std::filesystem::path Create(const std::filesystem::path& relative = {}) const {
        const auto made = relative.empty() ? path_ : path_ / relative;
        std::filesystem::create_directories(made);
        return made;
    }
    // Removes the directory and everything in it.
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    static std::string Name(std::string_view prefix) {
        std::string name(prefix);
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("-") + info->test_suite_name() + "-" + info->name();
        // Parameterised tests have a '/' in their names.
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    }

    std::filesystem::path path_;
};

}  // namespace test_support
