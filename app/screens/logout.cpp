/*
 * Shows the signed-in account's panel and signs the user out once a dialog confirms it. Enter and
 * Exit switch the "Logout Panel" child of the loginPanel that the sign-in state also uses. The
 * "Logout" message opens the dialog, and the sign-out itself runs later, in the dialog's answer;
 * "LoginOther" goes to the sign-in state with no question.
 */
#include "app/screens/logout.h"

#include "app/sign_in/social_login.h"
#include "app/ui_helpers.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "persistence/save_data.h"

GameContext::Logout::Logout(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::LogOut), "Logout") {}

void GameContext::Logout::Enter() {
    SceneBase::Enter();
    SetShown(context->loginPanel, true);
    if (auto* panel = FindChild(context->loginPanel, "Logout Panel")) panel->SetActive(true);
}

void GameContext::Logout::Execute() {}

void GameContext::Logout::Exit() {
    SceneBase::Exit();
    SetShown(context->loginPanel, false);
    if (auto* panel = FindChild(context->loginPanel, "Logout Panel")) panel->SetActive(false);
}

// Signs out of the service and clears the account, in memory and on the
// device at once: left to the next save, a restart would bring it back.
void GameContext::Logout::SignOut() {
    // Runs before the save data is looked up, so the service is signed out even when there is no
    // record to clear.
    context->LogOut();
    SaveData* save = SaveData::Instance();
    if (!save) return;
    save->SetUserID("");
    save->SetUserEmail("");
    save->SaveAccount();
}

void GameContext::Logout::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "Logout") {
        // Hidden before the dialog opens, since the state changes only when the user answers.
        SetShown(context->loginPanel, false);
        if (auto* panel = FindChild(context->loginPanel, "Logout Panel")) panel->SetActive(false);
        std::string question = StyleDB::GetStringByIndex(65);
        auto* social = SocialLogin::Instance;
        // The name is added only for a live Facebook session; otherwise the question stands alone.
        if (social && social->fb && social->fb->IsLoggedIn())
            question += "\nUserName: " + social->fb->profileName();
        engine::Platform::Current().ShowDialog("Notice", question, {"OK", "CANCEL"},
                                               [this](const std::string& button) {
                                                   // The answer uses this state's pointer, so the state
                                                   // must still exist then. Anything but "OK" leaves
                                                   // the account untouched.
                                                   if (button == "OK") {
                                                       SignOut();
                                                       context->SetState(UIState::Title);
                                                       // Comes after SignOut, so the sign-in display is
                                                       // refreshed from the cleared account.
                                                       context->SetLoginState();
                                                       engine::Log::Info("Set Logout State");
                                                   } else {
                                                       context->SetState(UIState::Title);
                                                   }
                                               });
    } else if (msg == "LoginOther") {
        SetShown(context->loginPanel, true);
        context->SetState(UIState::Login);
    } else if (msg == "LoginClose" || msg == "BackButton") {
        SetShown(context->loginPanel, false);
        context->SetState(UIState::Title);
    }
}
