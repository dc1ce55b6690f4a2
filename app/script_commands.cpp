/*
 * Implements the script language that drives the app: kCommands pairs each command word with its
 * argument form, help text and handler, and the lookup and help functions at the end read that
 * same table. A handler gets the runner, the script line number and the raw argument text, and
 * reports a failure through runner.Fail. Pointer, key and wheel commands push events onto the
 * input queue and then run frames with runner.Step, because a queued event does nothing until a
 * frame takes it. Dialog, permission, focus, network and HTTP commands need the scripted platform
 * and fail without it.
 */
#include "app/script_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "app/game_context.h"
#include "app/script_runner.h"
#include "app/sign_in/social_login.h"
#include "app/vornika_app.h"
#include "camera/camera_control.h"
#include "capture/gif_screenshot.h"
#include "catalogue/item_categories.h"
#include "character/equip_position.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/input/input_queue.h"
#include "engine/media/gif_decoder.h"
#include "engine/media/png.h"
#include "engine/platform/file_util.h"
#include "engine/platform/gallery.h"
#include "engine/platform/platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"
#include "persistence/save_data.h"
#include "server/base64_tool.h"

namespace {

// Relative paths of a script are inside the data directory.
std::filesystem::path InDataDirectory(const std::string& argument) {
    // An absolute path is kept as it is. A relative one is joined to the data directory, or stays
    // relative to the working directory when no platform has been set up.
    std::filesystem::path path = argument;
    if (path.is_relative() && engine::Platform::HasCurrent())
        path = engine::Platform::Current().PersistentDataPath() / path;
    return path;
}

// The whole text has to be the number. from_chars stops at the first character it cannot use, so
// for "12x" it stores 12 and the pointer test rejects the text; value may therefore have changed
// even when the answer is false. Empty text, a leading blank, a leading plus and a number too
// large for an int come back as an error code.
bool ParseInt(const std::string& text, int& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A finite number, and nothing else.
bool ParseFloat(const std::string& text, float& value) {
    // from_chars also accepts "inf" and "nan"; the isfinite test keeps both out of the positions
    // and scales computed from these values.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(value);
}

// The words of an argument, split at blanks.
std::vector<std::string> Words(const std::string& argument) {
    // Runs of blanks count as one separator and blanks at the ends vanish, so a blank argument
    // gives an empty list. Callers check the word count before they index.
    std::vector<std::string> words;
    std::istringstream in(argument);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Builds the JSON form of a look record. The index into itemStates is written as "position" and
// also cast to EquipPosition for the slot name, so the array has to stay in the order of that
// enum. Quaternions go out as x, y, z, w, with w last, whereas glm's own constructor takes w
// first.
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
    // "frames 0" is valid and runs nothing. The first step that fails ends the command, so the
    // frames after it are not run.
    for (int i = 0; i < count; ++i)
        if (!runner.Step(line)) return false;
    return true;
}

// Hands the text straight to the controller, with no hit-testing and no frame of its own. A
// message can therefore be sent for a button that is hidden or covered; Tap and Press are the ways
// to go through the real control.
bool Message(ScriptRunner& runner, int line, const std::string& argument) {
    GameContext* context = runner.app().context();
    if (!context) return runner.Fail(line, "the app has no controller");
    context->HandleUIMessage(argument);
    return true;
}

// Scripted input goes onto the input queue, as the platform's own does, and
// arrives in the input phase of the next frame.
bool Back(ScriptRunner& runner, int line, const std::string&) {
    // Down and Up are both queued before the single step, so one frame receives the complete key
    // press.
    engine::InputQueue::Get().Push(engine::KeyEvent{engine::KeyPhase::Down, engine::Key::Back});
    engine::InputQueue::Get().Push(engine::KeyEvent{engine::KeyPhase::Up, engine::Key::Back});
    return runner.Step(line);
}

// Works in either order. With a dialog open the caption is pressed at once and a wrong caption
// fails this line. With none open the answer is queued along with this line number, so that a
// failure found later can be reported against the line that gave the caption, as ExpectQuit does.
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
    // This sets the answer to later requests, where "denied" and "never" differ. For the starting
    // grant below they come out the same: the comparison gives true for "granted" and false for
    // both refusals.
    platform->SetRequestOutcome(outcome);
    // Before the first frame, the outcome also says whether the app starts with it.
    if (!runner.framesStarted())
        platform->SetDefaultPermissionGranted(outcome == engine::PermissionOutcome::Granted);
    return true;
}

// "focus" and "network" take on|off; answers the scripted platform or nullptr after a failure.
engine::ScriptedPlatform* OnOffPlatform(ScriptRunner& runner, int line, const char* command,
                                        const std::string& argument) {
    // Both checks report their own failure, so a caller that gets nullptr just returns false.
    // After them the argument is exactly "on" or "off", which is why the callers compare with "on"
    // alone.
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
    // The event is queued and no frame is run here, so the app learns of the change in the next
    // frame that a later command runs.
    engine::InputQueue::Get().Push(engine::FocusEvent{argument == "on"});
    return true;
}

bool Network(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = OnOffPlatform(runner, line, "network", argument);
    if (!platform) return false;
    // Set on the platform directly rather than queued, so it already holds for whatever the script
    // does next, without a frame in between.
    platform->SetNetworkReachable(argument == "on");
    return true;
}

// ---- HTTP: requests wait for the script unless it lets them out ----------------------

engine::ScriptedPlatform* HttpPlatform(ScriptRunner& runner, int line) {
    // The failure is reported here, so the HTTP commands return false on nullptr without a message
    // of their own.
    auto* platform = runner.app().scriptedPlatform();
    if (!platform) runner.Fail(line, "HTTP commands need the scripted platform");
    return platform;
}

bool Http(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = HttpPlatform(runner, line);
    if (!platform) return false;
    if (argument != "held" && argument != "live") return runner.Fail(line, "http is held or live");
    platform->SetHttpLive(argument == "live");
    return true;
}

// The oldest held request whose URL ends with `path`, or nullptr after a failure.
engine::HttpRequestPtr HeldRequest(ScriptRunner& runner, int line, engine::ScriptedPlatform& platform,
                                   const std::string& path) {
    // Matching the end of the URL lets a script name a request by its path, without scheme and
    // host. When nothing matches, the failure lists the requests that are held; each entry brings
    // its own leading blank, which is why " none" has one too.
    auto request = platform.heldHttp().FindPending(path);
    if (!request) {
        std::string pending;
        for (const auto& r : platform.heldHttp().pending()) pending += " " + r->uri();
        runner.Fail(
            line, fmt::format("no held request to {} (held:{})", path, pending.empty() ? " none" : pending));
    }
    return request;
}

// "PATH REST": the first word and the rest of the line.
std::pair<std::string, std::string> FirstWord(const std::string& argument) {
    // Splits at the first blank and trims the remainder: "/user/info 404 not here" gives
    // "/user/info" and "404 not here". Without a blank the second part is empty, and a leading
    // blank gives an empty first part, which callers reject where they need a path.
    std::size_t space = argument.find(' ');
    if (space == std::string::npos) return {argument, ""};
    return {argument.substr(0, space), TrimScriptText(argument.substr(space + 1))};
}

bool HttpAnswer(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = HttpPlatform(runner, line);
    if (!platform) return false;
    auto [path, rest] = FirstWord(argument);
    // A second split takes the status off the remainder, so "/user/info 404 not here" ends as the
    // path, 404 and the body "not here". Without a status the text is empty, ParseInt fails and
    // the usage message is given.
    auto [statusText, body] = FirstWord(rest);
    int status = 0;
    if (path.empty() || !ParseInt(statusText, status) || status < 100 || status > 599)
        return runner.Fail(line, "http-answer needs PATH STATUS [TEXT]");
    // Looked up after the argument has been checked, so a badly written line reports its usage
    // rather than a missing request.
    auto request = HeldRequest(runner, line, *platform, path);
    if (!request) return false;
    // The reason phrase is derived from the number: 204 goes out with "OK", 302 and 404 with
    // "Error".
    platform->heldHttp().Answer(request, status, status < 300 ? "OK" : "Error", body);
    return true;
}

bool ServerAnswer(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = HttpPlatform(runner, line);
    if (!platform) return false;
    auto [path, text] = FirstWord(argument);
    if (path.empty()) return runner.Fail(line, "server-answer needs PATH TEXT");
    auto request = HeldRequest(runner, line, *platform, path);
    if (!request) return false;
    // No status is read here, so everything after the path is the body: in "/user/info 200 x" the
    // text "200 x" is encoded whole.
    platform->heldHttp().Answer(request, 200, "OK", Base64Tool::Encode(text));
    return true;
}

bool HttpFail(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = HttpPlatform(runner, line);
    if (!platform) return false;
    auto [path, how] = FirstWord(argument);
    // Left without a value because each branch below either sets it or returns; a new branch has
    // to do one of the two before state is used.
    engine::HttpRequestState state;
    if (how == "error")
        state = engine::HttpRequestState::Error;
    else if (how == "aborted")
        state = engine::HttpRequestState::Aborted;
    else if (how == "connect-timeout")
        state = engine::HttpRequestState::ConnectionTimedOut;
    else if (how == "timeout")
        state = engine::HttpRequestState::TimedOut;
    else
        return runner.Fail(line, "http-fail needs PATH error|aborted|connect-timeout|timeout");
    auto request = HeldRequest(runner, line, *platform, path);
    if (!request) return false;
    // A message goes along with the "error" state; the aborted and timeout states are passed on
    // with an empty one.
    platform->heldHttp().Fail(request, state, how == "error" ? "the script failed the request" : "");
    return true;
}

bool ExpectRequest(ScriptRunner& runner, int line, const std::string& argument) {
    auto* platform = HttpPlatform(runner, line);
    if (!platform) return false;
    auto [path, text] = FirstWord(argument);
    if (path.empty()) return runner.Fail(line, "expect-request needs PATH [TEXT]");
    // Walks the requests that were sent, not those still pending, so a request the script has
    // already answered or failed can still be checked. The first one that matches both path and
    // text is enough, whatever its place in the order.
    for (const auto& request : platform->heldHttp().sent()) {
        if (!std::string_view(request->uri()).ends_with(path)) continue;
        std::string body(request->rawData().begin(), request->rawData().end());
        // The body is decoded where it is valid Base64 and searched as it stands otherwise, so one
        // command serves both kinds. An empty TEXT is found in every body, which turns the check
        // into "was there a request to PATH".
        if (auto decoded = Base64Tool::Decode(body)) body = *decoded;
        if (body.find(text) != std::string::npos) return true;
    }
    return runner.Fail(line, fmt::format("no request to {} with \"{}\" was sent", path, text));
}

bool ExpectState(ScriptRunner& runner, int line, const std::string& argument) {
    GameContext* context = runner.app().context();
    // A missing controller, state manager or current state is read as the name "(none)" instead of
    // being dereferenced. The comparison is on the full name, so part of a name does not match.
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
    // The message is searched, not the dialog's title: for the quit dialog of the title screen
    // "Notice" is the title and would have to occur in the message to be found here.
    if (dialog->message.find(argument) == std::string::npos)
        return runner.Fail(line,
                           fmt::format("the dialog shows \"{}\", not \"{}\"", dialog->message, argument));
    return true;
}

bool ExpectFile(ScriptRunner& runner, int line, const std::string& argument) {
    std::filesystem::path path = InDataDirectory(argument);
    // With an error code the call does not throw; a path that cannot be examined is reported as a
    // missing file and the script ends with a normal failure.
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
    // Testing GetItemState here also covers the pointer used in the failure message below, which
    // is dereferenced without a second test.
    if (!save || !save->GetItemState(type)) return runner.Fail(line, "no look record is loaded");
    if (!save->IsEquipedItem(id, type)) {
        const ItemState* state = save->GetItemState(type);
        return runner.Fail(line, fmt::format("{} {} is not worn (the slot holds {} {})", type, id,
                                             state->equipItemType, state->equipItemID));
    }
    return true;
}

bool ExpectLog(ScriptRunner& runner, int line, const std::string& argument) {
    // Searches the lines collected so far and runs no frame. An old line satisfies it as well as a
    // new one, so it does not show that the text came after the previous command.
    for (auto& logged : runner.logLines())
        if (logged.find(argument) != std::string::npos) return true;
    return runner.Fail(line, fmt::format("no log line contains \"{}\"", argument));
}

// Live requests end when the network answers: frames run (20 s at most, by
// the wall clock) until a log line holds TEXT.
bool WaitLog(ScriptRunner& runner, int line, const std::string& argument) {
    // An empty text would be found in the first log line there is, and the wait would mean
    // nothing.
    if (argument.empty()) return runner.Fail(line, "wait-log needs TEXT");
    // Tested before the first frame and over all the lines kept, so a text that was logged earlier
    // ends the wait at once without running a frame.
    auto seen = [&] {
        for (auto& logged : runner.logLines())
            if (logged.find(argument) != std::string::npos) return true;
        return false;
    };
    // The steady clock is used so that a change of the system time cannot shorten or stretch the
    // wait. The limit is tested between frames, so one slow frame can run past it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen()) {
        if (std::chrono::steady_clock::now() > until)
            return runner.Fail(line, fmt::format("no log line contained \"{}\" within 20 s", argument));
        if (!runner.Step(line)) return false;
        // The short sleep keeps the loop from spinning at full speed while it waits for work done
        // outside the frames, such as a network reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool ExpectQuit(ScriptRunner& runner, int line, const std::string& argument) {
    auto& app = runner.app();
    auto* platform = app.scriptedPlatform();
    int count = 0;
    if (!ParseInt(argument, count) || count < 0) return runner.Fail(line, "expect-quit needs a frame count");
    // The quit is tested before each frame, so the loop stops as soon as it is requested, and a
    // count of 0 just asks whether it has been already. Frames are run on the app itself rather
    // than through runner.Step, so a failed dialog answer has to be collected here; it is reported
    // under its own script line, not under this one.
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
    // The record written is the one in memory, not a file read back, so it shows changes whether
    // or not they have been saved.
    SaveData* save = SaveData::Instance();
    const SaveContext* look = save ? save->saveData.get() : nullptr;
    if (!look) return runner.Fail(line, "no look record is loaded");
    std::filesystem::path path = InDataDirectory(argument);
    auto status = engine::WriteFileAtomic(path, LookJsonText(*look));
    if (!status) return runner.Fail(line, status.error());
    return true;
}

// The camera as the presets and the user's offsets left it.
bool DumpCamera(ScriptRunner& runner, int line, const std::string& argument) {
    GameContext* context = runner.app().context();
    ModelHandler* handler = context ? context->modelHandler.get() : nullptr;
    // Every link from the controller to the camera can be missing while no character is set up, so
    // each pointer is tested before the next is taken. A camera that is not null implies a control
    // that is not null, which is why OrbitTarget can be read in the same condition.
    if (!handler) return runner.Fail(line, "no character in the scene");
    CameraControl* control = handler->cameraControl();
    engine::Camera* camera = control ? control->camera() : nullptr;
    if (!camera || !control->OrbitTarget) return runner.Fail(line, "the character's camera is not set up");
    const glm::vec3 position = camera->transform().position();
    const glm::vec3 target = control->OrbitTarget->transform().position();
    auto vec = [](glm::vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); };
    // The applied preset and the chosen index are written separately so that a difference between
    // them can be seen. "label" is the index plus one: index 0 is written as 1. "distance" is
    // derived from the two positions: a camera at (0, 1, 5) with its target at (0, 1, 0) gives 5.
    // The JSON object sorts its keys, so the file is in alphabetical order, not the order used
    // here.
    nlohmann::json dump = {{"applied", handler->curSelectedCameraPreset.index},
                           {"chosen", handler->curSelectedIndexCameraPreset},
                           {"menuHidden", handler->isHideMainMenu},
                           {"label", context->currentCameraIndex + 1},
                           {"yaw", control->UserRotateX_Accum},
                           {"pitch", control->UserRotateY_Accum},
                           {"zoom", control->UserZoom_Accum},
                           {"pan", control->UserSpanHeight},
                           {"distance", glm::length(target - position)},
                           {"position", vec(position)},
                           {"target", vec(target)},
                           {"lookAtCamera", handler->GetLookAtCameraState()}};
    auto status = engine::WriteFileAtomic(InDataDirectory(argument), dump.dump(1) + "\n");
    if (!status) return runner.Fail(line, status.error());
    return true;
}

// A real pointer press and release at the centre of the object, through hit-testing.
bool Tap(ScriptRunner& runner, int line, const std::string& argument) {
    engine::GameObject* object = engine::World::Get().Find(argument);
    if (!object) return runner.Fail(line, fmt::format("no object {}", argument));
    // The layout is brought up to date first, so the rectangle includes changes made since the
    // last frame and the centre falls where the object will be drawn.
    runner.app().LayoutUi();
    auto& ui = engine::ui::UiSystem::Get();
    auto rect = ui.ScreenRectOf(*object);
    if (!rect) {
        // A hidden control cannot be pressed: the tap lands on nothing.
        engine::Log::Info(fmt::format("tap {}: not shown, nothing pressed", argument));
    } else {
        glm::vec2 centre{rect->x + rect->w / 2, rect->y + rect->h / 2};
        // The hit test is for the log line alone; the tap is queued whatever lies at that point. A
        // covered control therefore does not fail this command, and neither does a hidden one, so
        // the script has to check the effect afterwards. Press is the strict counterpart.
        engine::GameObject* hit = ui.HitTest(centre);
        engine::Log::Info(fmt::format("tap {} at {:.0f},{:.0f}: lands on {}", argument, centre.x, centre.y,
                                      hit ? hit->Path() : std::string("nothing")));
        engine::InputQueue::Get().PushTap(centre);
    }
    // A frame runs even when nothing was pressed, so the command takes the same number of frames
    // in both cases.
    return runner.Step(line);
}

// ---- touches and the wheel, as a finger and a mouse give them ----------------

// Scripted fingers: ids apart from the tap's finger 0.
constexpr std::int64_t kScriptFinger = 100;
// Frames over which a drag or a pinch moves (one move of every finger each).
constexpr int kGestureSteps = 10;
// Where several scripted fingers sit around the point they drag from.
constexpr float kFingerRing = 30.0f;
// How far apart the two fingers of a pinch start.
constexpr float kPinchStart = 200.0f;

// One frame with each finger pressing, moving or lifting at its position.
bool FingersFrame(ScriptRunner& runner, int line, engine::PointerPhase phase,
                  const std::vector<glm::vec2>& positions) {
    // The finger's id comes from its index: three positions give the ids 100, 101 and 102. Callers
    // must keep the order of positions from Down through Move to Up, or a finger would appear to
    // jump to another one's place.
    for (std::size_t i = 0; i < positions.size(); ++i)
        engine::InputQueue::Get().Push(
            engine::PointerEvent::Touch(phase, positions[i], kScriptFinger + std::int64_t(i)));
    return runner.Step(line);
}

// Fingers that go down at `from`, move in even steps to `to` and are lifted.
bool FingersPath(ScriptRunner& runner, int line, const std::vector<glm::vec2>& from,
                 const std::vector<glm::vec2>& to) {
    // Both lists need the same length, since `to` is indexed by the positions of `from`. One frame
    // for Down, ten for Move and one for Up make 12 frames. Each step goes through the frame loop,
    // so the app sees the movement spread over time instead of all at once.
    if (!FingersFrame(runner, line, engine::PointerPhase::Down, from)) return false;
    for (int step = 1; step <= kGestureSteps; ++step) {
        // t runs from 0.1 to 1: a finger going from x 100 to x 200 is at 150 on step 5 and exactly
        // at 200 on step 10. The lift then happens where the last move ended and adds no movement.
        const float t = float(step) / float(kGestureSteps);
        std::vector<glm::vec2> at;
        for (std::size_t i = 0; i < from.size(); ++i) at.push_back(from[i] + (to[i] - from[i]) * t);
        if (!FingersFrame(runner, line, engine::PointerPhase::Move, at)) return false;
    }
    return FingersFrame(runner, line, engine::PointerPhase::Up, to);
}

bool Drag(ScriptRunner& runner, int line, const std::string& argument) {
    const auto words = Words(argument);
    glm::vec2 start, move;
    int fingers = 1;
    // The word count is tested first, so the indexed words exist by the time they are parsed. The
    // fifth word is looked at when it is there; otherwise fingers keeps its 1.
    if ((words.size() != 4 && words.size() != 5) || !ParseFloat(words[0], start.x) ||
        !ParseFloat(words[1], start.y) || !ParseFloat(words[2], move.x) || !ParseFloat(words[3], move.y) ||
        (words.size() == 5 && (!ParseInt(words[4], fingers) || fingers < 1 || fingers > 3)))
        return runner.Fail(line, "drag needs X Y DX DY and, if given, 1 to 3 fingers");
    std::vector<glm::vec2> from;
    for (int i = 0; i < fingers; ++i) {
        // One finger on the point; more on a ring around it, centred on it.
        const float angle = glm::two_pi<float>() * float(i) / float(fingers);
        // Two fingers land 30 pixels right and left of the point. Three land at (30, 0), (-15, 26)
        // and (-15, -26), rounded, whose mean is again the point.
        const float radius = fingers == 1 ? 0.0f : kFingerRing;
        from.push_back(start + radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
    std::vector<glm::vec2> to;
    // The same offset is added to each finger, so their spacing does not change on the way and the
    // gesture holds no pinch.
    for (const auto& p : from) to.push_back(p + move);
    engine::Log::Info(fmt::format("drag {} finger(s) from {:.0f},{:.0f} by {:.0f},{:.0f}", fingers, start.x,
                                  start.y, move.x, move.y));
    return FingersPath(runner, line, from, to);
}

bool Pinch(ScriptRunner& runner, int line, const std::string& argument) {
    const auto words = Words(argument);
    glm::vec2 centre;
    float scale = 0.0f;
    if (words.size() != 3 || !ParseFloat(words[0], centre.x) || !ParseFloat(words[1], centre.y) ||
        !ParseFloat(words[2], scale) || scale <= 0.0f || scale > 10.0f)
        return runner.Fail(line, "pinch needs X Y SCALE, with SCALE above 0 and at most 10");
    // Half the starting distance, so the fingers begin 100 pixels left and right of the centre. A
    // SCALE of 1.5 ends them at 150 on each side, and the distance goes from 200 to 300. SCALE
    // must be above 0 because at 0 the fingers would meet and below it they would cross.
    const glm::vec2 half(kPinchStart / 2, 0.0f);
    engine::Log::Info(fmt::format("pinch at {:.0f},{:.0f} by {}", centre.x, centre.y, scale));
    return FingersPath(runner, line, {centre - half, centre + half},
                       {centre - half * scale, centre + half * scale});
}

bool Wheel(ScriptRunner& runner, int line, const std::string& argument) {
    float notches = 0.0f;
    if (!ParseFloat(argument, notches)) return runner.Fail(line, "wheel needs a number of notches");
    // The size from the options stands in when there is no window. With a window its drawable size
    // is used, since the real size may differ from the one asked for.
    glm::vec2 centre(float(runner.app().options().width) / 2, float(runner.app().options().height) / 2);
    if (engine::Window* window = runner.app().window())
        centre = {float(window->drawableWidth()) / 2, float(window->drawableHeight()) / 2};
    engine::InputQueue::Get().Push(engine::WheelEvent{centre, notches});
    return runner.Step(line);
}

// ---- pressing the item browser as a finger does -------------------------------------------

// The object itself or a descendant of it.
bool IsWithin(const engine::GameObject* hit, const engine::GameObject& object) {
    // Climbs from the hit object to the root, so a press that lands on a button's label counts as
    // a press on the button. A null hit makes the loop end at once and gives false.
    for (const engine::GameObject* o = hit; o; o = o->parent())
        if (o == &object) return true;
    return false;
}

// A press and release at the centre of `object`, through hit-testing; fails
// the line when the object is not shown or something else would take the press.
bool Press(ScriptRunner& runner, int line, engine::GameObject& object) {
    // Layout, rectangle, hit test and tap must follow in this order: the hit test is only as good
    // as the layout before it. Unlike Tap, nothing is queued unless the press would reach the
    // object, so a failure here leaves no stray tap for the next frame.
    runner.app().LayoutUi();
    auto& ui = engine::ui::UiSystem::Get();
    auto rect = ui.ScreenRectOf(object);
    // An empty rectangle has no area to press, so it is treated like an object that is not shown.
    if (!rect || rect->empty()) return runner.Fail(line, fmt::format("{} is not shown", object.Path()));
    const glm::vec2 centre{rect->x + rect->w / 2, rect->y + rect->h / 2};
    engine::GameObject* hit = ui.HitTest(centre);
    if (!IsWithin(hit, object))
        return runner.Fail(line, fmt::format("a press on {} would land on {}", object.Path(),
                                             hit ? hit->Path() : std::string("nothing")));
    engine::Log::Info(fmt::format("press {} at {:.0f},{:.0f}", object.Path(), centre.x, centre.y));
    engine::InputQueue::Get().PushTap(centre);
    return runner.Step(line);
}

// Drags the scroll view that holds `object` (a finger on the view, moved,
// held still so the list does not coast, lifted) until the object lies
// inside the view.
bool ScrollIntoView(ScriptRunner& runner, int line, engine::GameObject& object) {
    // The search starts at the parent, so an object that is a scroll view itself is moved by the
    // view around it. The nearest scroll view is used; outer ones are not dragged.
    engine::GameObject* view = object.parent();
    while (view && !view->GetComponent<engine::ui::ScrollRect>()) view = view->parent();
    if (!view) return true;  // not in a scroll view: nothing to scroll
    const auto* scroll = view->GetComponent<engine::ui::ScrollRect>();
    auto& ui = engine::ui::UiSystem::Get();
    std::optional<engine::RectF> last;
    // Each round lays out, measures what still sticks out, makes one swipe and runs one frame.
    // Measuring again each time means the list need not follow the finger exactly. The limit of 50
    // ends the attempt if the object keeps moving without arriving.
    for (int drag = 0; drag < 50; ++drag) {
        runner.app().LayoutUi();
        auto rect = ui.ScreenRectOf(object);
        auto frame = ui.ScreenRectOf(*view);
        if (!rect || !frame || frame->empty())
            return runner.Fail(line, fmt::format("{} is not shown", view->Path()));
        // Past the edge by a little more than a drag needs to count as one:
        // a shorter move would be a press on whatever is under the finger.
        constexpr float margin = 24.0f;
        // The wanted finger movement, and the content goes the same way as the finger. With the
        // view's top at 100 and the object's at 40 the move is 60 + 24 = 84 down; with the
        // object's bottom 200 below the view's it is -224, which is up.
        glm::vec2 move{0.0f, 0.0f};
        if (scroll->vertical) {
            if (rect->y < frame->y) move.y = frame->y - rect->y + margin;
            if (rect->bottom() > frame->bottom()) move.y = -(rect->bottom() - frame->bottom() + margin);
        }
        if (scroll->horizontal) {
            if (rect->x < frame->x) move.x = frame->x - rect->x + margin;
            if (rect->right() > frame->right()) move.x = -(rect->right() - frame->right() + margin);
        }
        // No movement wanted on an axis the view scrolls means the object is in view and the work
        // is done.
        if (move == glm::vec2(0.0f)) return true;
        // The last swipe did not shift the object at all, for example because the list is at its
        // end, so further swipes would not help and the line fails now.
        if (last && last->x == rect->x && last->y == rect->y)
            return runner.Fail(line, fmt::format("{} does not scroll into view", object.Path()));
        last = rect;
        // One swipe stays inside the view.
        move = glm::clamp(move, -0.8f * glm::vec2(frame->w, frame->h) * 0.5f,
                          0.8f * glm::vec2(frame->w, frame->h) * 0.5f);
        // The swipe starts in the middle and the clamp above allows 0.4 of the view's size either
        // way, so the finger stays between 10 and 90 percent of it. In a view 400 high at most 160
        // is covered: an object 200 too low needs a swipe of 160 and, if the list followed
        // exactly, a second of 40 + 24 = 64.
        const glm::vec2 start{frame->x + frame->w / 2, frame->y + frame->h / 2};
        // If something covers the middle of the view it would receive the drag in place of the
        // list, so this is checked before anything is queued.
        if (!IsWithin(ui.HitTest(start), *view))
            return runner.Fail(line, fmt::format("{} takes no press", view->Path()));
        using engine::PointerEvent;
        using engine::PointerPhase;
        auto& input = engine::InputQueue::Get();
        // The whole swipe, one Down, 8 moves, 24 moves on the spot and one Up, is queued before
        // the single step below. This differs from FingersPath, which gives each move a frame of
        // its own.
        input.Push(PointerEvent::Touch(PointerPhase::Down, start));
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            input.Push(PointerEvent::Touch(PointerPhase::Move, start + move * (float(i) / steps)));
        for (int i = 0; i < 24; ++i)
            input.Push(PointerEvent::Touch(PointerPhase::Move, start + move));  // held still: no coasting
        input.Push(PointerEvent::Touch(PointerPhase::Up, start + move));
        if (!runner.Step(line)) return false;
    }
    return runner.Fail(line, fmt::format("{} does not scroll into view", object.Path()));
}

// The object of `objects` with this name.
engine::GameObject* Named(const std::vector<GameContext::Ref>& objects, const std::string& name) {
    // Null entries are skipped and the first match wins. The pointer belongs to the list's own
    // reference, so it should not be kept across a frame in which the list may be rebuilt.
    for (const auto& object : objects)
        if (object && object->name() == name) return object.get();
    return nullptr;
}

bool Item(ScriptRunner& runner, int line, const std::string& argument) {
    auto space = argument.find(' ');
    int id = 0;
    if (space == std::string::npos || !ParseInt(TrimScriptText(argument.substr(space + 1)), id))
        return runner.Fail(line, "item needs a type and an id");
    const std::string type = argument.substr(0, space);
    GameContext* context = runner.app().context();
    if (!context) return runner.Fail(line, "the app has no controller");
    const MainCategory* main = nullptr;
    // The main category is derived from the type, so a script names just the sub-category. An
    // unknown type leaves main null and fails before anything is pressed.
    for (const auto& category : MainCategories())
        if (std::find(category.subCategories.begin(), category.subCategories.end(), type) !=
            category.subCategories.end())
            main = &category;
    if (!main) return runner.Fail(line, fmt::format("{} is not a sub-category of the item browser", type));

    // The panel first, then the main category and the sub-category, as a user would.
    if (!context->inGameSubPanel) return runner.Fail(line, "there is no item panel");
    // Pressing the button that opens the panel runs a frame; the lookups below come after it so
    // that they see the lists as that frame left them.
    if (!context->inGameSubPanel->activeInHierarchy()) {
        if (!context->toggleButton || !context->toggleButton->activeInHierarchy())
            return runner.Fail(line, "the item panel is hidden and no button to open it is shown");
        if (!Press(runner, line, *context->toggleButton)) return false;
    }
    const std::string toggleName = "SubCategory " + type;
    // The toggle being present shows that the right main category is already open, and its button
    // is then left alone.
    if (!Named(context->subCategoryButtons, toggleName)) {
        engine::GameObject* button =
            context->inGameSubPanel->FindDeep(fmt::format("Category {}", main->name));
        if (!button) return runner.Fail(line, fmt::format("no button for the main category {}", main->name));
        if (!Press(runner, line, *button)) return false;
    }
    // Looked up again because the press on the main category may have filled subCategoryButtons
    // anew; the result of the first lookup cannot be reused.
    engine::GameObject* toggle = Named(context->subCategoryButtons, toggleName);
    if (!toggle) return runner.Fail(line, fmt::format("no toggle for the sub-category {}", type));
    auto* toggled = toggle->GetComponent<engine::ui::Toggle>();
    // The toggle is pressed when the filter is on another type or the toggle is off. When its list
    // is already showing, a second press is avoided.
    if (context->itemCategoryFilter != type || (toggled && !toggled->isOn())) {
        if (!ScrollIntoView(runner, line, *toggle) || !Press(runner, line, *toggle)) return false;
    }
    // Items are found by their object name, so "skirts 158" looks for "Item skirts 158". The
    // lookup follows the sub-category press because that decides which buttons are in the list.
    engine::GameObject* button = Named(context->itemButtons, fmt::format("Item {} {}", type, id));
    if (!button) return runner.Fail(line, fmt::format("the {} list has no item {}", type, id));
    // The press runs only if scrolling succeeded, and each of the two reports its own failure.
    return ScrollIntoView(runner, line, *button) && Press(runner, line, *button);
}

bool ExpectAttached(ScriptRunner& runner, int line, const std::string& argument) {
    auto space = argument.find(' ');
    if (space == std::string::npos) return runner.Fail(line, "expect-attached needs SLOT NAME|any|none");
    const std::string slotName = argument.substr(0, space);
    const std::string expected = TrimScriptText(argument.substr(space + 1));
    EquipPosition slot = EquipPosition::None;
    // Turns the name into an enum value by comparing it with the name of every slot. An unknown
    // name leaves slot at None, which the next test turns into a failure, so GetCurrentItem is
    // called with a real slot.
    for (int i = 0; i < kEquipSlotCount; ++i)
        if (EquipPositionName(static_cast<EquipPosition>(i)) == slotName)
            slot = static_cast<EquipPosition>(i);
    if (slot == EquipPosition::None)
        return runner.Fail(line, fmt::format("{} is not an equip slot", slotName));
    GameContext* context = runner.app().context();
    ModelHandler* handler = context ? context->modelHandler.get() : nullptr;
    engine::GameObject* attached = handler ? handler->GetCurrentItem(slot) : nullptr;
    // Text for the failure message alone; it tells an empty slot from a missing character, which
    // the check itself does not.
    const std::string holds =
        attached ? attached->name() : (handler ? "nothing" : "nothing (there is no character)");
    // "none" and "any" are reserved words here, so a model with one of those names could not be
    // asked for. With no character the slot counts as empty: "none" holds, and "any" or a name
    // fails.
    const bool holds_expected = expected == "none"  ? attached == nullptr
                                : expected == "any" ? attached != nullptr
                                                    : attached && attached->name() == expected;
    if (!holds_expected)
        return runner.Fail(line, fmt::format("the {} slot holds {}, not {}", slotName, holds, expected));
    return true;
}

// The frame is read at the end of the next frame, as every capture is.
bool Screenshot(ScriptRunner& runner, int line, const std::string& argument) {
    std::filesystem::path path = InDataDirectory(argument);
    engine::Renderer* renderer = runner.app().engine().renderer();
    if (!renderer) return runner.Fail(line, "nothing is drawn (no window or offscreen context)");
    // Shared with the request, which outlives this call when the step fails before its frame.
    auto frame = std::make_shared<engine::Image>();
    renderer->RequestCapture([frame](engine::Image image) { *frame = std::move(image); });
    // The step has to come between the request and the reading of frame, since the image is
    // delivered during that frame. An image that is still empty afterwards means that nothing
    // could be read back.
    if (!runner.Step(line)) return false;
    if (frame->empty()) return runner.Fail(line, "the frame could not be read");
    auto status = engine::SavePngFile(path, *frame);
    if (!status) return runner.Fail(line, status.error());
    engine::Log::Info(fmt::format("screenshot {}", path.string()));
    return true;
}

bool ExpectActive(ScriptRunner& runner, int line, const std::string& argument) {
    // Object paths contain blanks, as in "Title Canvas/Title Panel", so the split is made at the
    // last blank and the final word is the value.
    auto space = argument.rfind(' ');
    std::string value = space == std::string::npos ? "" : argument.substr(space + 1);
    if (value != "true" && value != "false")
        return runner.Fail(line, "expect-active needs OBJECT-PATH true|false");
    std::string path = TrimScriptText(argument.substr(0, space));
    engine::GameObject* object = engine::World::Get().Find(path);
    // A missing object counts as not active, so "false" holds for it as well. The failure message
    // tells missing from hidden.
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
    // Both path and text may hold blanks, so each blank is tried as the border and a later hit
    // replaces an earlier one. In "Title Panel/Version Version : 1.0" the prefix "Title
    // Panel/Version" names the object and "Version : 1.0" is left as the text, as long as no
    // longer prefix names an object too.
    for (auto space = argument.find(' '); space != std::string::npos; space = argument.find(' ', space + 1)) {
        if (auto* found = engine::World::Get().Find(argument.substr(0, space))) {
            object = found;
            expected = argument.substr(space + 1);
        }
    }
    if (!object) return runner.Fail(line, fmt::format("no object at the start of \"{}\"", argument));
    // Inactive children are included, so the text of a hidden label can be checked as well.
    auto* text = object->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes);
    if (!text) return runner.Fail(line, fmt::format("{} has no text", object->Path()));
    if (text->text() != expected)
        return runner.Fail(
            line, fmt::format("{} shows \"{}\", not \"{}\"", object->Path(), text->text(), expected));
    return true;
}

// ---- captures ---------------------------------------------------------------------------

std::filesystem::path AlbumFolder() {
    return engine::Platform::Current().GalleryRoot() / GifScreenShot::kAlbumName;
}

bool ExpectGallery(ScriptRunner& runner, int line, const std::string& argument) {
    int count = 0;
    if (!ParseInt(argument, count) || count < 0)
        return runner.Fail(line, "expect-gallery needs a picture count");
    // The folder is read afresh on each call, so pictures added since an earlier check are
    // counted.
    const auto files =
        engine::Gallery(engine::Platform::Current().GalleryRoot()).AlbumFiles(GifScreenShot::kAlbumName);
    if (int(files.size()) != count)
        return runner.Fail(line, fmt::format("the album {} holds {} pictures, not {}", AlbumFolder().string(),
                                             files.size(), count));
    return true;
}

bool WaitEncoding(ScriptRunner& runner, int line, const std::string& argument) {
    constexpr int kLimit = 3000;  // 100 s at 30 frames a second
    auto* capture = GifScreenShot::Instance();
    if (!capture) return runner.Fail(line, "there is no capture component");
    // Returns without running a frame when no GIF is being made. The limit counts frames, not
    // seconds, so the real time it allows depends on the frame rate.
    for (int i = 0; i < kLimit && capture->isCapturingGif(); ++i) {
        if (!runner.Step(line)) return false;
        // Fetched again after each frame because the component may have ended during it; the
        // pointer from before the step would then be dangling.
        capture = GifScreenShot::Instance();
        if (!capture) return runner.Fail(line, "the capture component ended while a GIF was being made");
    }
    if (capture->isCapturingGif())
        return runner.Fail(line, fmt::format("the GIF was not finished within {} frames", kLimit));
    return true;
}

bool ExpectGif(ScriptRunner& runner, int line, const std::string& argument) {
    // Split at the last blank, so the file name itself may contain blanks.
    const auto space = argument.rfind(' ');
    int frames = 0;
    if (space == std::string::npos || !ParseInt(TrimScriptText(argument.substr(space + 1)), frames) ||
        frames < 1)
        return runner.Fail(line, "expect-gif needs FILE FRAMES");
    const std::string name = TrimScriptText(argument.substr(0, space));
    std::filesystem::path file;
    if (name == "last") {
        // Each GIF replaces the one before it, so the last in the list remains; PNGs in the same
        // album are passed over.
        for (auto& path :
             engine::Gallery(engine::Platform::Current().GalleryRoot()).AlbumFiles(GifScreenShot::kAlbumName))
            if (path.extension() == ".gif") file = path;  // names sort by time
        if (file.empty())
            return runner.Fail(line, fmt::format("the album {} holds no GIF", AlbumFolder().string()));
    } else {
        file = std::filesystem::path(name).is_absolute() ? std::filesystem::path(name) : AlbumFolder() / name;
    }
    auto gif = engine::ReadGif(file);
    if (!gif) return runner.Fail(line, gif.error());
    // The number of delays stands for the number of frames, one delay for each.
    if (int(gif->frameDelays.size()) != frames)
        return runner.Fail(
            line, fmt::format("{} has {} frames, not {}", file.string(), gif->frameDelays.size(), frames));
    // GIF stores delays in hundredths of a second, so 0.1 s is the value 10 and its neighbours are
    // 0.09 and 0.11. The tolerance of 0.0001 absorbs float rounding and still rejects both
    // neighbours.
    for (std::size_t i = 0; i < gif->frameDelays.size(); ++i)
        if (std::abs(gif->frameDelays[i] - 0.1f) > 1e-4f)
            return runner.Fail(line, fmt::format("{}: frame {} lasts {} s, not 0.1 s", file.string(), i,
                                                 gif->frameDelays[i]));
    // In a GIF's loop extension a count of 0 stands for endless repetition, so any other value
    // means the picture stops.
    if (gif->loopCount != 0) return runner.Fail(line, fmt::format("{} does not loop forever", file.string()));
    engine::Log::Info(fmt::format("GIF {}: {} frames of 0.1 s", file.string(), frames));
    return true;
}

// ---- sign-in: the script plays the provider (or, for a configured one, the browser) ------------

bool SignIn(ScriptRunner& runner, int line, const std::string& argument) {
    // Two splits give the provider, then the action or address, and the remainder as the name,
    // which may therefore contain blanks.
    auto [providerName, rest] = FirstWord(argument);
    auto [what, name] = FirstWord(rest);
    DesktopOAuth::Provider provider;
    if (providerName == "google")
        provider = DesktopOAuth::Provider::Google;
    else if (providerName == "facebook")
        provider = DesktopOAuth::Provider::Facebook;
    else
        return runner.Fail(line, "sign-in needs google|facebook EMAIL|cancel|fail");
    if (what.empty()) return runner.Fail(line, "sign-in needs google|facebook EMAIL|cancel|fail");
    PendingSignIn* pending = SignInProvider::Pending();
    // The provider has to match as well, so a script cannot answer the sign-in of one button with
    // the words meant for the other.
    if (!pending || pending->provider != provider)
        return runner.Fail(line, fmt::format("no {} sign-in is waiting", providerName));

    // Without a flow there is no browser or server to play, so the script makes up the result
    // itself. "fail" sets just the error text and leaves the outcome at the default of
    // SignInResult.
    if (!pending->flow) {
        SignInResult result;
        if (what == "cancel") {
            result.outcome = SignInResult::Outcome::Cancelled;
        } else if (what == "fail") {
            result.error = "the script failed the sign-in";
        } else {
            result.outcome = SignInResult::Outcome::Succeeded;
            result.email = what;
            // The name falls back to the part before the "@"; in a word without one, find gives
            // npos and the whole word is used.
            result.name = name.empty() ? what.substr(0, what.find('@')) : name;
            result.id = "script-" + what;
        }
        // Copied first because the call ends the pending entry and would otherwise destroy the
        // function while it is running. `pending` must not be touched after the call.
        auto deliver = pending->deliver;  // the entry ends with the call
        deliver(result);
        return true;
    }

    // Holding a shared pointer keeps the flow alive through the wait below, even if the pending
    // entry goes away meanwhile.
    std::shared_ptr<DesktopOAuth> flow = pending->flow;
    if (what == "cancel") {
        flow->Cancel();
    } else {
        // Both addresses are visited as a browser would visit them. A failure goes straight to the
        // redirect address and carries the flow's state value, by which the OAuth reply is matched
        // to its request. A success starts at the authorization page with the user given as login
        // hint, encoded because it becomes part of a URL.
        std::string url = what == "fail"
                              ? flow->redirectUri() + "?error=server_error&state=" + flow->state()
                              : flow->authorizationUrl() + "&login_hint=" + DesktopOAuth::UrlEncode(what);
        if (auto browsed = DesktopOAuth::PlayBrowser(url); !browsed)
            return runner.Fail(line, "sign-in: the browser failed: " + browsed.error());
    }
    // The flow ends on its worker; its result arrives at the next frame.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // No frames run during this wait, so the app stands still while the worker finishes. done() is
    // asked once more after the loop to tell an ended flow from the time limit.
    while (!flow->done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!flow->done()) return runner.Fail(line, "sign-in: the flow did not end within 30 s");
    return true;
}

// The one place where a command is registered: a new one needs a handler above and a row here, and
// lookup and both help texts follow. Rows appear in the help in this order. Names have to be
// unique, because the lookup stops at the first match. The table is constexpr, so handlers are
// plain functions and the texts are literals.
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
    {"http", "held|live",
     "HTTP requests wait for the script to answer them (held, the default) or go out to the network (live).",
     Http},
    {"http-answer", "PATH STATUS [TEXT]",
     "Answer the oldest held request whose URL ends with PATH with STATUS and the body TEXT as it stands.",
     HttpAnswer},
    {"server-answer", "PATH TEXT",
     "Answer the oldest held request whose URL ends with PATH with 200 and the Base64 of TEXT, as the game "
     "server does (\"server-answer /user/info {\"status\":\"ok\",\"data\":{\"userid\":\"u1\"}}\").",
     ServerAnswer},
    {"http-fail", "PATH error|aborted|connect-timeout|timeout",
     "End the oldest held request whose URL ends with PATH in that failed state.", HttpFail},
    {"sign-in", "google|facebook EMAIL [NAME]|cancel|fail",
     "Play the provider for the sign-in waiting on its button: EMAIL signs in as EMAIL (a Facebook profile "
     "named NAME, or EMAIL's local part), cancel closes the browser tab, fail ends it with an error. With a "
     "configured provider the script plays the browser on its loopback pages instead; the result arrives at "
     "the next frame.",
     SignIn},
    {"expect-request", "PATH [TEXT]",
     "A held request to a URL ending with PATH was sent since the script began, whose body (Base64-decoded "
     "when it decodes) contains TEXT.",
     ExpectRequest},
    {"expect-state", "NAME",
     "The current screen state is NAME (\"Title\", \"UserAgree\", \"Login\", \"Play\", ...).", ExpectState},
    {"expect-dialog", "TEXT",
     "A native dialog is shown whose message contains TEXT (any dialog when TEXT is empty).", ExpectDialog},
    {"expect-file", "PATH", "The file exists (relative paths are inside the data directory).", ExpectFile},
    {"expect-equipped", "TYPE ID", "The look record wears item ID of TYPE (\"skirts 158\").", ExpectEquipped},
    {"expect-log", "TEXT", "A log line containing TEXT, at any level, was written since the script began.",
     ExpectLog},
    {"wait-log", "TEXT",
     "Run frames until a log line containing TEXT is written (for live requests; fails after 20 s).",
     WaitLog},
    {"expect-quit", "N", "Run up to N frames; holds when the app quits within them.", ExpectQuit},
    {"dump-look", "FILE", "Write the look record as JSON (relative paths are inside the data directory).",
     DumpLook},
    {"dump-camera", "FILE",
     "Write the camera as JSON: applied and chosen preset, yaw, pitch, zoom, pan, distance, position, target "
     "(relative paths are inside the data directory).",
     DumpCamera},
    {"item", "TYPE ID",
     "Press the item browser's button for item ID of TYPE (\"onepiece 14\"; \"facial\" and \"eyeball\" ids "
     "are "
     "expression and eyeball rows) as a user would: the item panel opened, the main category and the "
     "sub-category chosen when they are not, the list dragged until the button is in view. Runs a frame per "
     "press.",
     Item},
    {"expect-attached", "SLOT NAME|any|none",
     "The character's equip slot SLOT (\"Hair\", \"UpperCloth\", \"NeckKara\", ...) holds the model named "
     "NAME (\"Hair_TiedBack01\"), any model, or none.",
     ExpectAttached},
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
    {"drag", "X Y DX DY [FINGERS]",
     "A real touch drag through the gestures: FINGERS (1 to 3, default 1) press around window point X,Y, "
     "move "
     "DX right and DY down (window pixels) over 10 frames and lift, 12 frames in all. A drag that starts on "
     "a "
     "control or a panel is the UI's.",
     Drag},
    {"pinch", "X Y SCALE",
     "A real two-finger pinch through the gestures: two touches 200 pixels apart centred on X,Y move apart "
     "(SCALE above 1) or together until their distance is SCALE times as large (at most 10), over 10 frames; "
     "12 "
     "frames in all.",
     Pinch},
    {"wheel", "N",
     "Turn the mouse wheel N notches (away from the user for N above 0, which zooms in) at the middle of the "
     "window, and run one frame.",
     Wheel},
    {"expect-gallery", "N", "The gallery album \"Vornika\" holds exactly N pictures (PNGs and GIFs).",
     ExpectGallery},
    {"wait-encoding", "",
     "Run frames until the GIF being captured or encoded is in the gallery (at most 3000 frames); at once "
     "when none is.",
     WaitEncoding},
    {"expect-gif", "FILE FRAMES",
     "The GIF FILE (in the album \"Vornika\" unless absolute; `last` is the newest) has FRAMES frames of 0.1 "
     "s "
     "each and loops forever.",
     ExpectGif},
};

// Commands without arguments give the bare name, so "back" has no trailing blank, while "frames"
// becomes "frames N".
std::string Usage(const ScriptCommand& command) {
    return command.arguments.empty() ? std::string(command.name)
                                     : fmt::format("{} {}", command.name, command.arguments);
}

// A table cell: "|" would end the cell.
std::string MarkdownCell(std::string_view text) {
    // "on|off" becomes "on\|off"; the other characters are copied unchanged.
    std::string cell;
    for (char c : text) {
        if (c == '|') cell += '\\';
        cell += c;
    }
    return cell;
}

}  // namespace

std::span<const ScriptCommand> ScriptCommands() {
    // The span refers to the static table, so it stays valid for the whole run and the caller owns
    // nothing.
    return kCommands;
}

const ScriptCommand* FindScriptCommand(std::string_view name) {
    // An exact, case-sensitive comparison from the top of the table. The pointer returned leads
    // into the static table and must not be freed; an unknown word gives nullptr.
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
    // The usage is escaped even though it stands in backticks, because a Markdown table splits its
    // cells at a bar inside code as well.
    for (const auto& command : kCommands)
        text += fmt::format("| `{}` | {} |\n", MarkdownCell(Usage(command)), MarkdownCell(command.help));
    return text;
}

std::string TrimScriptText(std::string_view text) {
    // The carriage return is in the set so that lines from a script with Windows line endings
    // compare and parse cleanly. For " 158\r" begin is 1 and end is 3, and the three characters
    // "158" remain. Text made of blanks alone has no begin and gives an empty string.
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string LookJsonText(const SaveContext& look) {
    // With the replace handler, bytes that are not valid UTF-8 in a string become the replacement
    // character; the default would throw. The false keeps other non-ASCII characters as they are
    // instead of escaping them.
    return LookToJson(look).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
