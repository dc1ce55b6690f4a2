// The --script command table: the README's table and `--help-script` come
// from it, and dump-look writes any record.
#include "app/script_commands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "character/save_context.h"

namespace {

// Three checks tie the script command table to what is built from it. The README block between two
// markers must equal ScriptCommandsMarkdown() exactly, and the help printed by the built binary
// must equal ScriptCommandsHelp(). The table itself is walked in process, while the help also
// comes from a child process, so the executable and the linked code have to agree. The last test
// feeds LookJsonText a name with broken bytes and parses the result back.
std::string ReadText(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

TEST(ScriptCommands, ReadmeTableIsTheTable) {
    const std::string readme = ReadText(std::string(VORNIKA_EXAMPLES_DIR) + "/../README.md");
    const std::string begin = "<!-- script commands:";
    const std::string end = "<!-- end of script commands -->";
    auto from = readme.find(begin);
    auto to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "README.md lost its script-commands marker";
    ASSERT_NE(to, std::string::npos) << "README.md lost its script-commands end marker";
    // Skips the rest of the begin marker's own line; the compared text then runs up to the end
    // marker, so the last row's newline counts too.
    from = readme.find('\n', from) + 1;
    EXPECT_EQ(readme.substr(from, to - from), ScriptCommandsMarkdown())
        << "README.md's script table differs from the command table: paste the output of "
           "`build/release/vornika --help-script --markdown` between the markers";
}

TEST(ScriptCommands, HelpScriptListsEveryCommandOnce) {
    std::set<std::string_view> names;
    for (const auto& command : ScriptCommands()) {
        SCOPED_TRACE(std::string(command.name));
        EXPECT_TRUE(names.insert(command.name).second) << "listed twice";
        EXPECT_FALSE(command.help.empty());
        EXPECT_NE(command.handler, nullptr);
        // Compares addresses: the lookup must return this very entry of the table, not an equal
        // copy.
        EXPECT_EQ(FindScriptCommand(command.name), &command);
    }
    EXPECT_EQ(FindScriptCommand("wobble"), nullptr);

    std::FILE* pipe = popen((std::string("'") + VORNIKA_BINARY + "' --help-script").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose gives a wait status, not an exit code, so WIFEXITED has to hold before WEXITSTATUS
    // means anything.
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, ScriptCommandsHelp());
    for (const auto& command : ScriptCommands()) {
        std::string usage(command.name);
        if (!command.arguments.empty()) usage += " " + std::string(command.arguments);
        EXPECT_NE(output.find("  " + usage + "\n      " + std::string(command.help) + "\n"),
                  std::string::npos)
            << usage;
    }
}

TEST(ScriptCommands, DumpLookWritesBytesThatAreNotUtf8AsReplacements) {
    SaveContext look;
    // The length 8 is six letters plus two bytes. 0xff never occurs in UTF-8 and 0xc3 opens a
    // sequence that is not finished, so each becomes one U+FFFD, the bytes EF BF BD.
    look.itemStates[0] = ItemState(7, std::string("skirts\xff\xc3", 8));
    look.itemStates[1] = ItemState(3, "hairs");
    std::string text;
    ASSERT_NO_THROW(text = LookJsonText(look));
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    EXPECT_EQ(parsed["itemStates"][0]["equipItemType"], "skirts\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(parsed["itemStates"][0]["equipItemID"], 7);
    EXPECT_EQ(parsed["itemStates"][1]["equipItemType"], "hairs");
}

}  // namespace
