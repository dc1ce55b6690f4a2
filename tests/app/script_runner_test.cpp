// The built executable under --script: a failing script exits non-zero and
// names its line; a passing one exits 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

// Each test writes a script into a temporary directory, runs the built binary on it through the
// shell, and judges the run by its exit code and captured output alone. RunScript does the whole
// round trip and returns an Outcome; ScriptPath gives the path that the program puts in front of
// its failure messages. The data directory stays in place between runs of one test, so a case that
// needs a first start has to delete it.
struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

class ScriptRunner : public ::testing::Test {
protected:
    void SetUp() override { dir_ = temp_.Create(); }

    Outcome RunScript(const std::string& text) {
        const auto script = dir_ / "test.vks";
        const auto output = dir_ / "output.txt";
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before the command starts.
        std::ofstream(script) << text;
        const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                                    std::string(VORNIKA_BINARY) + "' --headless --script '" +
                                    script.string() + "' --data-dir '" + (dir_ / "data").string() + "' > '" +
                                    output.string() + "' 2>&1";
        Outcome run;
        int status = std::system(command.c_str());
        // std::system returns a wait status. A shell ended by a signal has no exit code and gives
        // -1, which still counts as non-zero.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ostringstream content;
        content << std::ifstream(output).rdbuf();
        run.output = content.str();
        return run;
    }
    std::string ScriptPath() const { return (dir_ / "test.vks").string(); }

    test_support::TempDir temp_;
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(ScriptRunner, FailuresExitNonZeroAndNameTheLine) {
    struct Case {
        const char* name;
        const char* script;
        int line;
        const char* says;
    };
    constexpr Case cases[] = {
        {"unknown command", "frames 1\n# a comment\n\nwobble 3\nframes 1\n", 4, "unknown command \"wobble\""},
        {"failed expectation", "frames 1\nexpect-state Title\n", 2, "the state is UserAgree, not Title"},
        {"bad argument", "frames many\n", 1, "frames needs a count"},
        {"dialog caption not offered", "frames 1\nmessage UserAgreeNO\nframes 1\nback\ndialog MAYBE\n", 5,
         "offers no button \"MAYBE\""},
        {"no quit", "frames 1\nexpect-quit 3\n", 2, "did not quit within 3 frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = RunScript(c.script);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(ScriptPath() + ":" + std::to_string(c.line) + ": "), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

TEST_F(ScriptRunner, DialogAnswersTheTitleQuitDialog) {
    constexpr const char* prelude = "frames 1\nmessage UserAgreeNO\nframes 1\nexpect-state Title\n";
    struct Case {
        const char* name;
        const char* script;
    };
    // A dialog line may come before its dialog: in the second case OK is queued first and answers
    // the quit dialog that "back" opens.
    constexpr Case cases[] = {
        {"answered while shown", "back\nexpect-dialog Quit\ndialog OK\nexpect-quit 2\n"},
        {"queued before it appears", "dialog OK\nback\nexpect-quit 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prelude answers the terms, which are asked on a first start, so nothing stored by
        // the previous case may remain.
        std::filesystem::remove_all(dir_ / "data");
        Outcome run = RunScript(std::string(prelude) + c.script);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("passed"), std::string::npos) << run.output;
    }
}

TEST_F(ScriptRunner, FramesAfterTheAppQuitFail) {
    Outcome run = RunScript(
        "frames 1\n"
        "message UserAgreeNO\n"
        "frames 1\n"
        "back\n"
        "dialog OK\n"
        "frames 5\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(ScriptPath() + ":6: the app quit"), std::string::npos) << run.output;
}
