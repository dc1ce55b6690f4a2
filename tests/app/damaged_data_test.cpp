// A data directory holding files the app cannot use: the app keeps them
// aside, says so once each, clears out what interrupted writes left, and
// runs on to the play screen as on a first run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_fixture.h"

namespace {

namespace fs = std::filesystem;

using DamagedData = AppFixture;

TEST_F(DamagedData, UnusableFilesAreKeptAsideAndTheAppRunsOn) {
    fs::create_directories(dir_ / "vornika.acc" / "inside");    // a directory in the file's place
    fs::create_symlink("/proc/self/mem", dir_ / "prefs.json");  // a read that fails with an I/O error
    std::ofstream(dir_ / "SaveData.dat") << "\x01\x06";         // cut short
    std::ofstream(dir_ / "SaveData.dat.tmp0123abcd") << "partial";
    fs::last_write_time(dir_ / "SaveData.dat.tmp0123abcd",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(dir_ / "notes.tmp") << "not ours";

    ASSERT_NO_FATAL_FAILURE(Boot());
    EXPECT_EQ(State(), "UserAgree") << "a first run, on the defaults";
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    EXPECT_TRUE(Context() != nullptr);

    auto warnings = Logged(engine::LogLevel::Warning);
    auto count = [&](const std::string& fragment) {
        return std::count_if(warnings.begin(), warnings.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    };
    for (const char* name : {"vornika.acc", "prefs.json", "SaveData.dat"}) {
        SCOPED_TRACE(name);
        const auto file = (dir_ / name).string();
        EXPECT_EQ(count("kept as " + file + ".bad;"), 1);
        EXPECT_TRUE(fs::exists(fs::symlink_status(file + ".bad")));
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "vornika.acc.bad" / "inside"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "prefs.json.bad"));
    EXPECT_FALSE(fs::exists(dir_ / "SaveData.dat.tmp0123abcd")) << "left by an interrupted write";
    EXPECT_TRUE(fs::exists(dir_ / "notes.tmp")) << "not of our naming";
    EXPECT_TRUE(fs::is_regular_file(dir_ / "vornika.acc")) << "the defaults written in its place";
}

}  // namespace
