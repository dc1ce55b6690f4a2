// The `--script` commands: one table row each (name, arguments, help line,
// handler). ScriptRunner looks a command up here, `vornika --help-script`
// prints the table, and README.md's command table is its Markdown form
// (`vornika --help-script --markdown`; a test keeps the two equal). A new
// command is a new row and a handler.
#pragma once

#include <span>
#include <string>
#include <string_view>

class ScriptRunner;
struct SaveContext;

// Runs the command on `line` with its argument (the rest of the line,
// trimmed). False, after runner.Fail, when the line failed.
using ScriptHandler = bool (*)(ScriptRunner& runner, int line, const std::string& argument);

struct ScriptCommand {
    std::string_view name;
    std::string_view arguments;  // as the help shows them: "N", "granted|denied|never"
    std::string_view help;       // one line of plain text
    ScriptHandler handler;
};

// Every command, in the order the help lists them.
std::span<const ScriptCommand> ScriptCommands();
// nullptr when no command has that name.
const ScriptCommand* FindScriptCommand(std::string_view name);

// The table as plain text (`--help-script`) and as a Markdown table (the README's).
std::string ScriptCommandsHelp();
std::string ScriptCommandsMarkdown();

// `text` without the blanks (spaces, tabs, carriage returns) at either end.
std::string TrimScriptText(std::string_view text);

// The look record as `dump-look` writes it: indented JSON, with bytes that
// are not UTF-8 written as U+FFFD (a record decoded from a damaged file may
// hold them).
std::string LookJsonText(const SaveContext& look);
