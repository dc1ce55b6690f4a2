// The executable's options: what cannot work is refused before the app
// starts, with a message, instead of failing (or saving nothing) later.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Puts a program name in front, as a real argv has, so the tests list only the options. The
// pointers passed on belong to `args`, a by-value copy that lives until this function returns.
engine::Result<CommandLine> Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "vornika");
    std::vector<const char*> argv;
    // Taken only after the insert above: inserting moves the strings, and a pointer from an
    // earlier c_str() could then dangle.
    for (const auto& arg : args) argv.push_back(arg.c_str());
    return CommandLine::Parse(int(argv.size()), argv.data());
}

TEST(CommandLine, SizeIsTwoWholeNumbersInRangeAndNothingElse) {
    struct Case {
        const char* text;
        int width, height;  // 0: refused
    };
    // The limits are tried from both sides: 64 and 8192 pass, 63 and 8193 do not. Leading zeros
    // stay decimal: 0540 is 540, where an octal reading would give 352.
    constexpr Case cases[] = {
        {"540x960", 540, 960},
        {"64x8192", 64, 8192},
        {"0540x0960", 540, 960},
        {"540x960junk", 0, 0},
        {"540x960 ", 0, 0},
        {" 540x960", 0, 0},
        {"+540x960", 0, 0},
        {"540x-960", 0, 0},
        {"540x960x3", 0, 0},
        {"540X960", 0, 0},
        {"540", 0, 0},
        {"x960", 0, 0},
        {"540x", 0, 0},
        {"63x960", 0, 0},
        {"540x8193", 0, 0},
        {"4294967836x960", 0, 0},  // 540 once wrapped to 32 bits
        {"99999999999999999999x960", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text goes through the size parser alone and through the whole option, so the two
        // must agree on what they accept.
        auto size = CommandLine::ParseSize(c.text);
        auto parsed = Parse({"--size", c.text});
        if (c.width == 0) {
            EXPECT_FALSE(size);
            // ASSERT rather than EXPECT, because the next line reads error(), which has a meaning
            // only when parsing failed. It also ends the test at the first such case.
            ASSERT_FALSE(parsed);
            EXPECT_NE(parsed.error().find("--size is WxH"), std::string::npos) << parsed.error();
        } else {
            ASSERT_TRUE(size);
            EXPECT_EQ(*size, std::make_pair(c.width, c.height));
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(parsed->options.width, c.width);
            EXPECT_EQ(parsed->options.height, c.height);
        }
    }
}

TEST(CommandLine, ScriptThatIsNoReadableFileIsRefused) {
    test_support::TempDir dir;
    dir.Create("folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody writes: a blocking read would hang
    // One byte over the limit. The stream is a temporary, so it is flushed and closed at the end
    // of the statement, before Parse opens the file.
    std::ofstream(dir / "huge.vks") << std::string(CommandLine::kMaxScriptBytes + 1, '#');
    struct Case {
        fs::path script;
        const char* says;
    };
    const Case cases[] = {
        {dir / "folder", "is a directory"},
        {"/dev/zero", "is not a regular file"},
        {dir / "fifo", "is not a regular file"},
        {dir / "huge.vks", "is longer than"},
        {dir / "missing.vks", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.string());
        auto parsed = Parse({"--script", c.script.string()});
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().find("cannot read the script"), std::string::npos) << parsed.error();
        // Two parts of the message are checked: the common opening that names the script, and the
        // cause belonging to this case.
        EXPECT_NE(parsed.error().find(c.says), std::string::npos) << parsed.error();
    }

    // The counterpart to the refusals: a small regular file in the same directory is accepted, and
    // its text is already in the result, newline included.
    std::ofstream(dir / "ok.vks") << "frames 1\n";
    auto parsed = Parse({"--script", (dir / "ok.vks").string()});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->scriptText, "frames 1\n");
}

TEST(CommandLine, DataDirectoryThatCannotBeMadeOrWrittenIsRefused) {
    test_support::TempDir dir;
    dir.Create();
    std::ofstream(dir / "file") << "not a directory";
    struct Case {
        fs::path directory;
        const char* says;
    };
    // These fail by the kind of path, not by permission bits, which root would pass: a file is in
    // the way, a file stands where a parent directory is needed, or /proc takes no new files.
    const Case cases[] = {
        {dir / "file", "Not a directory"},
        {dir / "file" / "data", "cannot create directory"},
        {"/proc", "cannot write in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory.string());
        auto parsed = Parse({"--data-dir", c.directory.string()});
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.error().find("--data-dir cannot hold the app's files"), std::string::npos)
            << parsed.error();
        EXPECT_NE(parsed.error().find(c.says), std::string::npos) << parsed.error();
    }

    // Parsing itself makes the directory: neither "new" nor "data" exists yet, and both must
    // afterwards.
    auto parsed = Parse({"--data-dir", (dir / "new" / "data").string()});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(fs::is_directory(dir / "new" / "data"));
}

TEST(CommandLine, OptionsAreReadAndMistakesNamed) {
    test_support::TempDir dir;
    auto parsed = Parse({"--headless", "--data-dir", (dir / "data").string(), "--language", "ja", "--size",
                         "720x1280", "--demo"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->headless);
    EXPECT_TRUE(parsed->demo);
    EXPECT_EQ(parsed->options.language, "ja");
    EXPECT_EQ(parsed->options.dataDirectory, dir / "data");
    EXPECT_EQ(parsed->options.width, 720);

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // "--size" stands last with nothing after it, so there is no value to take. The unknown
    // option's message must go on to the usage text on its next line.
    const Case cases[] = {
        {{"--size"}, "--size needs a value"},
        {{"--language", "fr"}, "--language is ko, en or ja"},
        {{"--wobble"}, "unknown option --wobble\nusage: vornika"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        auto wrong = Parse(c.args);
        ASSERT_FALSE(wrong);
        EXPECT_NE(wrong.error().find(c.says), std::string::npos) << wrong.error();
    }
}

TEST(CommandLine, TheExecutableRefusesADataDirectoryItCannotUse) {
    test_support::TempDir dir;
    dir.Create();
    std::ofstream(dir / "file") << "not a directory";
    const auto output = dir / "output.txt";
    // SDL's offscreen and dummy drivers let this run without a display or sound device. The single
    // quotes keep paths with spaces whole, and 2>&1 comes after the file redirection so that error
    // output lands in the file too.
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                                std::string(VORNIKA_BINARY) + "' --headless --demo --data-dir '" +
                                (dir / "file" / "data").string() + "' > '" + output.string() + "' 2>&1";
    int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status)) << "the executable did not exit normally";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ostringstream text;
    text << std::ifstream(output).rdbuf();
    EXPECT_NE(text.str().find("vornika: --data-dir cannot hold the app's files: cannot create directory"),
              std::string::npos)
        << text.str();
    // --demo was asked for, so its banner in the output would mean the demo had started despite
    // the bad directory.
    EXPECT_EQ(text.str().find("Vornika demo"), std::string::npos) << "nothing ran";
}

}  // namespace

TEST(CommandLine, ServerIsAnHttpUrlWithAHost) {
    struct Case {
        const char* text;
        const char* kept;  // nullptr: refused
    };
    // Trailing slashes are dropped, both of them in the second case, while the port stays. Refused
    // are another scheme, a missing scheme, an empty host and a space in the host.
    for (const Case& c : {Case{"http://127.0.0.1:7070", "http://127.0.0.1:7070"},
                          Case{"https://game.example.net:7070//", "https://game.example.net:7070"},
                          Case{"ftp://game.example.net", nullptr}, Case{"game.example.net:7070", nullptr},
                          Case{"http://", nullptr}, Case{"http://host name", nullptr}}) {
        auto parsed = Parse({"--server", c.text});
        if (c.kept) {
            ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
            EXPECT_EQ(parsed->options.serverUrl, c.kept);
        } else {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_NE(parsed.error().find("--server is the game server's"), std::string::npos)
                << parsed.error();
        }
    }
}
