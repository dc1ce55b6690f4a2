#include "app/script_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/game_context.h"
#include "app/script_runner.h"
#include "app/vornika_app.h"
#include "character/equip_position.h"
#include "engine/core/log.h"
#include "engine/input/input_queue.h"
#include "engine/media/png.h"
#include "engine/platform/file_util.h"
#include "engine/platform/scripted_platform.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "persistence/save_data.h"

namespace {

// Relative paths of a script are inside the data directory.
std::filesystem::path InDataDirectory(const std::string& argument) {
    std::filesystem::path path = argument;
    if (path.is_relative() && engine::Platform::HasCurrent())
        path = engine::Platform::Current().PersistentDataPath() / path;
    return path;
}

bool ParseInt(const std::string& text, int& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

nlohmann::json LookToJson(const SaveContext& look) {
    auto vec = [](const glm::vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); };
    auto quat = [](const glm::quat& q) { return nlohmann::json::array({q.x, q.y, q.z, q.w}); };
    auto color = [](const engine::Color& c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); };
    nlohmann::json slots = nlohmann::json::array();
    for (std::size_t i = 0; i < look.itemStates.size(); ++i) {
        const ItemState& s = look.itemStates[i];
        slots.push_back({{"position", static_cast<int>(i)},
                         {"slot", std::string(EquipPositionName(static_cast<EquipPosition>(i)))},
                         {"equipItemType", s.equipItemType},
                         {"equipItemID", s.equipItemID},
                         {"color1", color(s.color1)},
                         {"color2", color(s.color2)}});
    }
    return {{"SaveVersion", look.SaveVersion},
            {"itemStates", slots},
            {"cameraPosition", vec(look.cameraPosition)},
            {"cameraRotation", quat(look.cameraRotation)},
            {"hairPaletteIndex", look.hairPaletteIndex},
            {"browPaletteIndex", look.browPaletteIndex}};
}

bool Frames(ScriptRunner& runner, int line, const std::string& argument) {
    int count = 0;
    if (!ParseInt(argument, count) || count < 0) return runner.Fail(line, "frames needs a count");
    for (int i = 0; i < count; ++i)
        if (!runner.Step(line)) return false;
    return true;
}

bool Message(ScriptRunner& runner, int line, const std::string& argument) {
    GameContext* context = runner.app().context();
    if (!context) return runner.Fail(line, "the app has no controller");
    context->HandleUIMessage(argument);
    return true;
}

// Scripted input goes onto the input queue, as the platform's own does, and
// arrives in the input phase of the next frame.
bool Back(ScriptRunner& runner, int line, const std::string&) {
    engine::InputQueue::Get().Push(engine::KeyEvent{engine::KeyPhase::Down, engine::Key::Back});
    engine::InputQueue::Get().Push(engine::KeyEvent{engine::KeyPhase::Up, engine::Key::Back});
    return runner.Step(line);
}

bool Dialog(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = runner.app().scriptedPlatform();
    if (!platform) return runner.Fail(line, "dialogs need the scripted platform");
    if (platform->CurrentDialog()) {
        auto status = platform->AnswerDialog(argument);
        if (!status) return runner.Fail(line, status.error());
    } else {
        platform->QueueDialogAnswer(argument, line);
    }
    return true;
}

bool Permission(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = runner.app().scriptedPlatform();
    if (!platform) return runner.Fail(line, "permissions need the scripted platform");
    engine::PermissionOutcome outcome;
    if (argument == "granted") {
        outcome = engine::PermissionOutcome::Granted;
    } else if (argument == "denied") {
        outcome = engine::PermissionOutcome::Denied;
    } else if (argument == "never") {
        outcome = engine::PermissionOutcome::DeniedForGood;
    } else {
        return runner.Fail(line, "permission is granted, denied or never");
    }
    platform->SetRequestOutcome(outcome);
    // Before the first frame, the outcome also says whether the app starts with it.
    if (!runner.framesStarted())
        platform->SetDefaultPermissionGranted(outcome == engine::PermissionOutcome::Granted);
    return true;
}

// "focus" and "network" take on|off; answers the scripted platform or nullptr after a failure.
engine::ScriptedPlatform* OnOffPlatform(ScriptRunner& runner, int line, const char* command,
                                        const std::string& argument) {
    auto* platform = runner.app().scriptedPlatform();
    if (!platform) {
        runner.Fail(line, fmt::format("{} needs the scripted platform", command));
        return nullptr;
    }
    if (argument != "on" && argument != "off") {
        runner.Fail(line, fmt::format("{} is on or off", command));
        return nullptr;
    }
    return platform;
}

bool Focus(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = OnOffPlatform(runner, line, "focus", argument);
    if (!platform) return false;
    engine::InputQueue::Get().Push(engine::FocusEvent{argument == "on"});
    return true;
}

bool Network(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = OnOffPlatform(runner, line, "network", argument);
    if (!platform) return false;
    platform->SetNetworkReachable(argument == "on");
    return true;
}

bool ExpectState(ScriptRunner& runner, int line, const std::string& argument) {
    GameContext* context = runner.app().context();
    auto* state = context && context->stateManager ? context->stateManager->GetCurrentState() : nullptr;
    std::string current = state ? state->stateName : "(none)";
    if (current != argument)
        return runner.Fail(line, fmt::format("the state is {}, not {}", current, argument));
    return true;
}

bool ExpectDialog(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = runner.app().scriptedPlatform();
    if (!platform) return runner.Fail(line, "dialogs need the scripted platform");
    auto* dialog = platform->CurrentDialog();
    if (!dialog)
        return runner.Fail(line, fmt::format("no dialog is shown (expected one with \"{}\")", argument));
    if (dialog->message.find(argument) == std::string::npos)
        return runner.Fail(line,
                           fmt::format("the dialog shows \"{}\", not \"{}\"", dialog->message, argument));
    return true;
}

bool ExpectFile(ScriptRunner& runner, int line, const std::string& argument) {
    std::filesystem::path path = InDataDirectory(argument);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return runner.Fail(line, fmt::format("no file {}", path.string()));
    return true;
}

bool ExpectEquipped(ScriptRunner& runner, int line, const std::string& argument) {
    auto space = argument.find(' ');
    int id = 0;
    if (space == std::string::npos || !ParseInt(TrimScriptText(argument.substr(space + 1)), id))
        return runner.Fail(line, "expect-equipped needs a type and an id");
    std::string type = argument.substr(0, space);
    SaveData* save = SaveData::Instance();
    if (!save || !save->GetItemState(type)) return runner.Fail(line, "no look record is loaded");
    if (!save->IsEquipedItem(id, type)) {
        const ItemState* state = save->GetItemState(type);
        return runner.Fail(line, fmt::format("{} {} is not worn (the slot holds {} {})", type, id,
                                             state->equipItemType, state->equipItemID));
    }
    return true;
}

bool ExpectLog(ScriptRunner& runner, int line, const std::string& argument) {
    for (auto& logged : runner.logLines())
        if (logged.find(argument) != std::string::npos) return true;
    return runner.Fail(line, fmt::format("no log line contains \"{}\"", argument));
}

bool ExpectQuit(ScriptRunner& runner, int line, const std::string& argument) {
    auto& app = runner.app();
    auto* platform = app.scriptedPlatform();
    int count = 0;
    if (!ParseInt(argument, count) || count < 0) return runner.Fail(line, "expect-quit needs a frame count");
    for (int i = 0; i < count && !app.QuitRequested(); ++i) {
        app.RunFrame();
        if (platform) {
            if (auto failure = platform->TakeDialogFailure())
                return runner.Fail(failure->line, failure->message);
        }
    }
    if (!app.QuitRequested())
        return runner.Fail(line, fmt::format("the app did not quit within {} frames", count));
    return true;
}

bool DumpLook(ScriptRunner& runner, int line, const std::string& argument) {
    SaveData* save = SaveData::Instance();
    const SaveContext* look = save ? save->saveData.get() : nullptr;
    if (!look) return runner.Fail(line, "no look record is loaded");
    std::filesystem::path path = InDataDirectory(argument);
    auto status = engine::WriteFileAtomic(path, LookJsonText(*look));
    if (!status) return runner.Fail(line, status.error());
    return true;
}

// A real pointer press and release at the centre of the object, through hit-testing.
bool Tap(ScriptRunner& runner, int line, const std::string& argument) {
    engine::GameObject* object = engine::World::Get().Find(argument);
    if (!object) return runner.Fail(line, fmt::format("no object {}", argument));
    runner.app().LayoutUi();
    auto& ui = engine::ui::UiSystem::Get();
    auto rect = ui.ScreenRectOf(*object);
    if (!rect) {
        // A hidden control cannot be pressed: the tap lands on nothing.
        engine::Log::Info(fmt::format("tap {}: not shown, nothing pressed", argument));
    } else {
        glm::vec2 centre{rect->x + rect->w / 2, rect->y + rect->h / 2};
        engine::GameObject* hit = ui.HitTest(centre);
        engine::Log::Info(fmt::format("tap {} at {:.0f},{:.0f}: lands on {}", argument, centre.x, centre.y,
                                      hit ? hit->Path() : std::string("nothing")));
        engine::InputQueue::Get().PushTap(centre);
    }
    return runner.Step(line);
}

// The frame is read at the end of the next frame, as every capture is.
bool Screenshot(ScriptRunner& runner, int line, const std::string& argument) {
    std::filesystem::path path = InDataDirectory(argument);
    engine::Renderer* renderer = runner.app().engine().renderer();
    if (!renderer) return runner.Fail(line, "nothing is drawn (no window or offscreen context)");
    // Shared with the request, which outlives this call when the step fails before its frame.
    auto frame = std::make_shared<engine::Image>();
    renderer->RequestCapture([frame](engine::Image image) { *frame = std::move(image); });
    if (!runner.Step(line)) return false;
    if (frame->empty()) return runner.Fail(line, "the frame could not be read");
    auto status = engine::SavePngFile(path, *frame);
    if (!status) return runner.Fail(line, status.error());
    engine::Log::Info(fmt::format("screenshot {}", path.string()));
    return true;
}

bool ExpectActive(ScriptRunner& runner, int line, const std::string& argument) {
    auto space = argument.rfind(' ');
    std::string value = space == std::string::npos ? "" : argument.substr(space + 1);
    if (value != "true" && value != "false")
        return runner.Fail(line, "expect-active needs OBJECT-PATH true|false");
    std::string path = TrimScriptText(argument.substr(0, space));
    engine::GameObject* object = engine::World::Get().Find(path);
    bool active = object && object->activeInHierarchy();
    if (active != (value == "true"))
        return runner.Fail(line,
                           fmt::format("{} is {}", path, object ? (active ? "shown" : "hidden") : "missing"));
    return true;
}

bool ExpectText(ScriptRunner& runner, int line, const std::string& argument) {
    // The path is the longest prefix that names an object; the rest is the text.
    engine::GameObject* object = nullptr;
    std::string expected;
    for (auto space = argument.find(' '); space != std::string::npos; space = argument.find(' ', space + 1)) {
        if (auto* found = engine::World::Get().Find(argument.substr(0, space))) {
            object = found;
            expected = argument.substr(space + 1);
        }
    }
    if (!object) return runner.Fail(line, fmt::format("no object at the start of \"{}\"", argument));
    auto* text = object->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
    if (!text) return runner.Fail(line, fmt::format("{} has no text", object->Path()));
    if (text->text() != expected)
        return runner.Fail(
            line, fmt::format("{} shows \"{}\", not \"{}\"", object->Path(), text->text(), expected));
    return true;
}

constexpr ScriptCommand kCommands[] = {
    {"frames", "N", "Run N frames.", Frames},
    {"message", "TEXT", "Send a button message to the current screen (as a button press does).", Message},
    {"back", "", "Release the back key (Escape) and run one frame.", Back},
    {"dialog", "CAPTION",
     "Press CAPTION on the native dialog that is shown; given before a dialog appears, it answers the next "
     "one. A caption the dialog does not offer fails the line.",
     Dialog},
    {"permission", "granted|denied|never",
     "Requests for a permission answer with this outcome. Before the first `frames`, `denied` and `never` "
     "also make the app start without the storage permission.",
     Permission},
    {"focus", "on|off", "The app gains or loses focus.", Focus},
    {"network", "on|off", "The network is reachable or not (reachable by default).", Network},
    {"expect-state", "NAME",
     "The current screen state is NAME (\"Title\", \"UserAgree\", \"Login\", \"Play\", ...).", ExpectState},
    {"expect-dialog", "TEXT",
     "A native dialog is shown whose message contains TEXT (any dialog when TEXT is empty).", ExpectDialog},
    {"expect-file", "PATH", "The file exists (relative paths are inside the data directory).", ExpectFile},
    {"expect-equipped", "TYPE ID", "The look record wears item ID of TYPE (\"skirts 158\").", ExpectEquipped},
    {"expect-log", "TEXT", "A log line containing TEXT, at any level, was written since the script began.",
     ExpectLog},
    {"expect-quit", "N", "Run up to N frames; holds when the app quits within them.", ExpectQuit},
    {"dump-look", "FILE", "Write the look record as JSON (relative paths are inside the data directory).",
     DumpLook},
    {"tap", "OBJECT-PATH",
     "A real pointer press and release at the centre of the object (\"Vornika/Title Canvas/Title Panel/Play "
     "Button\"), through hit-testing: a hidden or covered control does not answer. Runs one frame.",
     Tap},
    {"screenshot", "FILE",
     "Run one frame and save what it drew as PNG, read at the end of the frame (relative paths are inside "
     "the data directory).",
     Screenshot},
    {"expect-active", "OBJECT-PATH true|false", "The object is shown (active in the hierarchy) or not.",
     ExpectActive},
    {"expect-text", "OBJECT-PATH TEXT", "The object's text field (or its first child's) shows exactly TEXT.",
     ExpectText},
};

std::string Usage(const ScriptCommand& command) {
    return command.arguments.empty() ? std::string(command.name)
                                     : fmt::format("{} {}", command.name, command.arguments);
}

// A table cell: "|" would end the cell.
std::string MarkdownCell(std::string_view text) {
    std::string cell;
    for (char c : text) {
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

}  // namespace

std::span<const ScriptCommand> ScriptCommands() {
    return kCommands;
}

const ScriptCommand* FindScriptCommand(std::string_view name) {
    auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                           [&](const ScriptCommand& command) { return command.name == name; });
    return it == std::end(kCommands) ? nullptr : it;
}

std::string ScriptCommandsHelp() {
    std::string text = "Script commands (vornika --script FILE; one a line, # starts a comment):\n";
    for (const auto& command : kCommands)
        text += fmt::format("  {}\n      {}\n", Usage(command), command.help);
    return text;
}

std::string ScriptCommandsMarkdown() {
    std::string text = "| Command | Meaning |\n|---|---|\n";
    for (const auto& command : kCommands)
        text += fmt::format("| `{}` | {} |\n", MarkdownCell(Usage(command)), MarkdownCell(command.help));
    return text;
}

std::string TrimScriptText(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string LookJsonText(const SaveContext& look) {
    return LookToJson(look).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
