#include "app/screens/login.h"

#include "app/ui_helpers.h"
#include "catalogue/style_db.h"

GameContext::Login::Login(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::Login), "Login") {}

void GameContext::Login::Enter() {
    SceneBase::Enter();
    context->LogOut();
    SetShown(context->loginPanel, true);
    if (auto* panel = FindChild(context->loginPanel, "Login Panel")) {
        panel->SetActive(true);
        if (auto* notify = panel->Find("Notify Text")) SetLabel(notify, StyleDB::GetStringByIndex(48));
    }
    context->SetLoginState();
}

void GameContext::Login::Execute() {}

void GameContext::Login::Exit() {
    SceneBase::Exit();
    if (auto* panel = FindChild(context->loginPanel, "Login Panel")) panel->SetActive(false);
    SetShown(context->loginPanel, false);
}

// The sign-in state writes no base log line for its messages.
void GameContext::Login::HandleMessage(const std::string& msg) {
    if (msg == "GoogleLogin" || msg == "FacebookLogin") {
        // FIXME: the sign-in services start here once the accounts work lands.
        SetShown(context->loginPanel, false);
        context->SetState(UIState::Title);
    } else if (msg == "Login") {
        SetShown(context->loginPanel, true);
    } else if (msg == "LoginClose" || msg == "BackButton") {
        SetShown(context->loginPanel, false);
        context->SetState(UIState::Title);
    }
}
