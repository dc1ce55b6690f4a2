/*
 * Answers platform calls from state that a script sets. A dialog either meets an answer queued
 * beforehand or waits in dialogs_ until AnswerDialog takes the front one; both ways end in
 * Complete. Dialog, permission and focus callbacks are posted to the main thread rather than run
 * inside the call that caused them.
 */
#include "engine/platform/scripted_platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/file_util.h"

namespace engine {

// Members are initialised in declaration order, so dataDirectory_ must stay declared before the
// two built from it. The parameter of that path is already moved from by then. Directory "d" alone
// gives "d/Pictures" and "d/prefs.json".
ScriptedPlatform::ScriptedPlatform(std::filesystem::path dataDirectory, std::filesystem::path galleryRoot)
    : dataDirectory_(std::move(dataDirectory)),
      galleryRoot_(galleryRoot.empty() ? dataDirectory_ / "Pictures" : std::move(galleryRoot)),
      prefs_(dataDirectory_ / "prefs.json") {}

std::filesystem::path ScriptedPlatform::PersistentDataPath() {
    if (!dataDirectoryPrepared_) {
        // Set before the attempt, so a failure is logged once and not on every call.
        dataDirectoryPrepared_ = true;
        if (auto prepared = PrepareDataDirectory(dataDirectory_); !prepared) {
            Log::Error(fmt::format("data directory: {}; nothing can be saved", prepared.error()));
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDirectory_, ec);  // a script may have removed it
    return dataDirectory_;
}

std::string ScriptedPlatform::AppVersion() {
    return VORNIKA_VERSION;
}

void ScriptedPlatform::ShowDialog(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& captions,
                                  std::function<void(const std::string&)> onDone) {
    Log::Info(fmt::format("dialog shown: {} / {}", title, message));
    Dialog dialog{title, message, captions, std::move(onDone)};
    // A queued answer is used only when no earlier dialog waits; otherwise the new dialog lines up
    // and the answer stays queued.
    if (!queuedAnswers_.empty() && dialogs_.empty()) {
        auto [caption, line] = queuedAnswers_.front();
        queuedAnswers_.pop_front();
        if (std::find(captions.begin(), captions.end(), caption) == captions.end()) {
            // The answer is spent even though it does not fit. The failure is kept for
            // TakeDialogFailure, and the dialog stays open for AnswerDialog.
            dialogFailure_ = DialogFailure{
                line, fmt::format("the dialog \"{}\" offers no button \"{}\"", message, caption)};
            dialogs_.push_back(std::move(dialog));
            return;
        }
        Complete(std::move(dialog), caption);
        return;
    }
    dialogs_.push_back(std::move(dialog));
}

void ScriptedPlatform::Complete(Dialog dialog, const std::string& caption) {
    Log::Info(fmt::format("dialog answered: {}", caption));
    // The callback and caption are stored in the task, because the dialog is gone by the time it
    // runs.
    MainThread::Post([onDone = std::move(dialog.onDone), caption] {
        if (onDone) onDone(caption);
    });
}

Status ScriptedPlatform::AnswerDialog(const std::string& caption) {
    if (dialogs_.empty()) return Error{"no dialog is shown"};
    auto& captions = dialogs_.front().captions;
    if (std::find(captions.begin(), captions.end(), caption) == captions.end()) {
        return Error{
            fmt::format("the dialog \"{}\" offers no button \"{}\"", dialogs_.front().message, caption)};
    }
    // Taking the dialog out ends the captions reference above and brings the next dialog to the
    // front.
    Dialog dialog = std::move(dialogs_.front());
    dialogs_.pop_front();
    Complete(std::move(dialog), caption);
    return Ok{};
}

void ScriptedPlatform::QueueDialogAnswer(const std::string& caption, int line) {
    queuedAnswers_.emplace_back(caption, line);
}

std::optional<ScriptedPlatform::DialogFailure> ScriptedPlatform::TakeDialogFailure() {
    // The exchange also clears the member, so a failure is reported once; moving from the optional
    // would leave it engaged.
    return std::exchange(dialogFailure_, std::nullopt);
}

bool ScriptedPlatform::HasPermission(const std::string& permission) {
    // An entry for the permission wins over the default, even when it says false.
    auto it = granted_.find(permission);
    return it == granted_.end() ? defaultGranted_ : it->second;
}

void ScriptedPlatform::RequestPermission(const std::string& permission,
                                         std::function<void(PermissionOutcome, const std::string&)> onDone) {
    ++permissionRequests_;
    // The outcome is fixed now, so a later SetRequestOutcome does not change this request. A
    // denial leaves granted_ as it was.
    PermissionOutcome outcome = requestOutcome_;
    if (outcome == PermissionOutcome::Granted) granted_[permission] = true;
    MainThread::Post([onDone = std::move(onDone), outcome, permission] {
        if (onDone) onDone(outcome, permission);
    });
}

void ScriptedPlatform::SendFocus(bool focus) {
    // The task holds this, so the platform must outlive it.
    MainThread::Post([this, focus] { NotifyFocus(focus); });
}

}  // namespace engine
