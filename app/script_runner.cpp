#include "app/script_runner.h"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/game_context.h"
#include "app/vornika_app.h"
#include "character/equip_position.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/media/png.h"
#include "engine/platform/file_util.h"
#include "engine/platform/scripted_platform.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "persistence/save_data.h"

namespace {

std::string Trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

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

}  // namespace

ScriptRunner::ScriptRunner(VornikaApp& app, std::string sourceName)
    : app_(app), sourceName_(std::move(sourceName)) {
    logListener_ = engine::Log::AddListener(
        [this](engine::LogLevel, std::string_view message) { logLines_.emplace_back(message); });
}

ScriptRunner::~ScriptRunner() {
    engine::Log::RemoveListener(logListener_);
}

bool ScriptRunner::Fail(int line, const std::string& message) {
    failure_ = fmt::format("{}:{}: {}", sourceName_, line, message);
    engine::Log::Error(failure_);
    return false;
}

bool ScriptRunner::Step(int line) {
    if (app_.QuitRequested()) return Fail(line, "the app quit");
    framesStarted_ = true;
    app_.RunFrame();
    if (auto* platform = app_.scriptedPlatform()) {
        if (auto failure = platform->TakeDialogFailure()) return Fail(failure->line, failure->message);
    }
    if (app_.QuitRequested()) return Fail(line, "the app quit");
    return true;
}

bool ScriptRunner::Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        std::string content = Trim(raw);
        if (content.empty() || content[0] == '#') continue;
        auto space = content.find(' ');
        std::string command = content.substr(0, space);
        std::string argument = space == std::string::npos ? "" : Trim(content.substr(space + 1));
        if (!Execute(line, command, argument)) return false;
    }
    return true;
}

bool ScriptRunner::Execute(int line, const std::string& command, const std::string& argument) {
    auto* platform = app_.scriptedPlatform();
    GameContext* context = app_.context();

    if (command == "frames") {
        int count = 0;
        if (!ParseInt(argument, count) || count < 0) return Fail(line, "frames needs a count");
        for (int i = 0; i < count; ++i)
            if (!Step(line)) return false;
        return true;
    }
    if (command == "message") {
        if (!context) return Fail(line, "the app has no controller");
        context->HandleUIMessage(argument);
        return true;
    }
    if (command == "back") {
        engine::Input::ReleaseKey(engine::Key::Back);
        return Step(line);
    }
    if (command == "dialog") {
        if (!platform) return Fail(line, "dialogs need the scripted platform");
        if (platform->CurrentDialog()) {
            auto status = platform->AnswerDialog(argument);
            if (!status) return Fail(line, status.error());
        } else {
            platform->QueueDialogAnswer(argument, line);
        }
        return true;
    }
    if (command == "expect-dialog") {
        if (!platform) return Fail(line, "dialogs need the scripted platform");
        auto* dialog = platform->CurrentDialog();
        if (!dialog)
            return Fail(line, fmt::format("no dialog is shown (expected one with \"{}\")", argument));
        if (dialog->message.find(argument) == std::string::npos)
            return Fail(line, fmt::format("the dialog shows \"{}\", not \"{}\"", dialog->message, argument));
        return true;
    }
    if (command == "permission") {
        if (!platform) return Fail(line, "permissions need the scripted platform");
        engine::PermissionOutcome outcome;
        if (argument == "granted") {
            outcome = engine::PermissionOutcome::Granted;
        } else if (argument == "denied") {
            outcome = engine::PermissionOutcome::Denied;
        } else if (argument == "never") {
            outcome = engine::PermissionOutcome::DeniedForGood;
        } else {
            return Fail(line, "permission is granted, denied or never");
        }
        platform->SetRequestOutcome(outcome);
        // Before the first frame, the outcome also says whether the app starts with it.
        if (!framesStarted_)
            platform->SetDefaultPermissionGranted(outcome == engine::PermissionOutcome::Granted);
        return true;
    }
    if (command == "focus" || command == "network") {
        if (!platform) return Fail(line, command + " needs the scripted platform");
        if (argument != "on" && argument != "off") return Fail(line, command + " is on or off");
        if (command == "focus")
            platform->SendFocus(argument == "on");
        else
            platform->SetNetworkReachable(argument == "on");
        return true;
    }
    if (command == "expect-state") {
        auto* state = context && context->stateManager ? context->stateManager->GetCurrentState() : nullptr;
        std::string current = state ? state->stateName : "(none)";
        if (current != argument) return Fail(line, fmt::format("the state is {}, not {}", current, argument));
        return true;
    }
    if (command == "expect-file") {
        std::filesystem::path path = InDataDirectory(argument);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return Fail(line, fmt::format("no file {}", path.string()));
        return true;
    }
    if (command == "expect-equipped") {
        auto space = argument.find(' ');
        int id = 0;
        if (space == std::string::npos || !ParseInt(Trim(argument.substr(space + 1)), id))
            return Fail(line, "expect-equipped needs a type and an id");
        std::string type = argument.substr(0, space);
        SaveData* save = SaveData::Instance();
        if (!save || !save->GetItemState(type)) return Fail(line, "no look record is loaded");
        if (!save->IsEquipedItem(id, type)) {
            const ItemState* state = save->GetItemState(type);
            return Fail(line, fmt::format("{} {} is not worn (the slot holds {} {})", type, id,
                                          state->equipItemType, state->equipItemID));
        }
        return true;
    }
    if (command == "dump-look") {
        SaveData* save = SaveData::Instance();
        const SaveContext* look = save ? save->saveData.get() : nullptr;
        if (!look) return Fail(line, "no look record is loaded");
        std::filesystem::path path = InDataDirectory(argument);
        auto status = engine::WriteFileAtomic(path, LookToJson(*look).dump(2));
        if (!status) return Fail(line, status.error());
        return true;
    }
    if (command == "expect-log") {
        for (auto& logged : logLines_)
            if (logged.find(argument) != std::string::npos) return true;
        return Fail(line, fmt::format("no log line contains \"{}\"", argument));
    }
    if (command == "expect-quit") {
        int count = 0;
        if (!ParseInt(argument, count) || count < 0) return Fail(line, "expect-quit needs a frame count");
        for (int i = 0; i < count && !app_.QuitRequested(); ++i) {
            app_.RunFrame();
            if (platform) {
                if (auto failure = platform->TakeDialogFailure())
                    return Fail(failure->line, failure->message);
            }
        }
        if (!app_.QuitRequested())
            return Fail(line, fmt::format("the app did not quit within {} frames", count));
        return true;
    }
    if (command == "tap") {
        engine::GameObject* object = engine::World::Get().Find(argument);
        if (!object) return Fail(line, fmt::format("no object {}", argument));
        app_.LayoutUi();
        auto& ui = engine::ui::UiSystem::Get();
        auto rect = ui.ScreenRectOf(*object);
        if (!rect) {
            // A hidden control cannot be pressed: the tap lands on nothing.
            engine::Log::Info(fmt::format("tap {}: not shown, nothing pressed", argument));
        } else {
            glm::vec2 centre{rect->x + rect->w / 2, rect->y + rect->h / 2};
            engine::GameObject* hit = ui.HitTest(centre);
            engine::Log::Info(fmt::format("tap {} at {:.0f},{:.0f}: lands on {}", argument, centre.x,
                                          centre.y, hit ? hit->Path() : std::string("nothing")));
            ui.PointerDown(centre);
            ui.PointerUp(centre);
        }
        return Step(line);
    }
    if (command == "screenshot") {
        std::filesystem::path path = InDataDirectory(argument);
        auto frame = app_.CaptureFrame();
        if (!frame) return Fail(line, "nothing is drawn (no window or offscreen context)");
        auto status = engine::SavePngFile(path, *frame);
        if (!status) return Fail(line, status.error());
        engine::Log::Info(fmt::format("screenshot {}", path.string()));
        return true;
    }
    if (command == "expect-active") {
        auto space = argument.rfind(' ');
        std::string value = space == std::string::npos ? "" : argument.substr(space + 1);
        if (value != "true" && value != "false")
            return Fail(line, "expect-active needs OBJECT-PATH true|false");
        std::string path = Trim(argument.substr(0, space));
        engine::GameObject* object = engine::World::Get().Find(path);
        bool active = object && object->activeInHierarchy();
        if (active != (value == "true"))
            return Fail(line,
                        fmt::format("{} is {}", path, object ? (active ? "shown" : "hidden") : "missing"));
        return true;
    }
    if (command == "expect-text") {
        // The path is the longest prefix that names an object; the rest is the text.
        engine::GameObject* object = nullptr;
        std::string expected;
        for (auto space = argument.find(' '); space != std::string::npos;
             space = argument.find(' ', space + 1)) {
            if (auto* found = engine::World::Get().Find(argument.substr(0, space))) {
                object = found;
                expected = argument.substr(space + 1);
            }
        }
        if (!object) return Fail(line, fmt::format("no object at the start of \"{}\"", argument));
        auto* text = object->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
        if (!text) return Fail(line, fmt::format("{} has no text", object->Path()));
        if (text->text() != expected)
            return Fail(line,
                        fmt::format("{} shows \"{}\", not \"{}\"", object->Path(), text->text(), expected));
        return true;
    }
    return Fail(line, fmt::format("unknown command \"{}\"", command));
}
