/*
 * Shows a popup and runs the callback that matches the answer: NotifyOk takes OkCallback, NotifyNo
 * and BackButton both take NoCallback, and other messages leave the popup open. Exit clears both
 * callbacks, so they have to be set again for the next showing.
 */
#include "app/screens/notify_popup.h"

#include "app/ui_helpers.h"

GameContext::NotifyPopup::NotifyPopup(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::NotifyPopup), "NotifyPopup") {}

void GameContext::NotifyPopup::Enter() {
    SceneBase::Enter();
    SetShown(context->notifyPopup, true);
}

void GameContext::NotifyPopup::Execute() {}

void GameContext::NotifyPopup::Exit() {
    SceneBase::Exit();
    SetShown(context->notifyPopup, false);
    OkCallback = nullptr;
    NoCallback = nullptr;
}

void GameContext::NotifyPopup::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    Action taken;
    if (msg == "NotifyOk") {
        taken = OkCallback;
    } else if (msg == "NotifyNo" || msg == "BackButton") {
        taken = NoCallback;
    } else {
        return;
    }
    // A copy: the action may close the popup, which clears the callbacks.
    if (taken) taken();
    context->stateManager->PopState();
}
