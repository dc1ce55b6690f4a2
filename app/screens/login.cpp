/*
 * Signs the user in from the login panel and passes the account on to the user server. Enter drops
 * the current sign-in, shows the panel and sets the completion callback. A provider button starts
 * that provider and returns to the title without waiting, so the answer can arrive when this state
 * is no longer current. OnCompleteLogin then stores the key, registers it if it differs from the
 * stored one, and requests the user's info, which the server hands to the controller.
 */
#include "app/screens/login.h"

#include "app/sign_in/social_login.h"
#include "app/ui_helpers.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "persistence/save_data.h"
#include "server/user_server_manager.h"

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
    // The callback keeps a pointer to this state and Exit leaves it set, so the state object must
    // outlive a sign-in still under way.
    if (SocialLogin::Instance)
        SocialLogin::Instance->OnCompleteLogin = [this](const std::string& key, const std::string& platform) {
            OnCompleteLogin(key, platform);
        };
    context->SetLoginState();
}

void GameContext::Login::Execute() {}

void GameContext::Login::Exit() {
    SceneBase::Exit();
    // The sign-out state shows the same loginPanel, so a child left active here would appear there
    // beside its own.
    if (auto* panel = FindChild(context->loginPanel, "Login Panel")) panel->SetActive(false);
    SetShown(context->loginPanel, false);
}

// The sign-in state writes no base log line for its messages.
void GameContext::Login::HandleMessage(const std::string& msg) {
    if (msg == "GoogleLogin" || msg == "FacebookLogin") {
        if (!SocialLogin::Instance)
            engine::Log::Error("sign-in: no SocialLogin on the controller's host");
        else if (msg == "GoogleLogin")
            SocialLogin::Instance->GoogleLogin();
        else
            SocialLogin::Instance->FaceBookLogin();
        SetShown(context->loginPanel, false);
        context->SetState(UIState::Title);
    } else if (msg == "AppleGameCenterLogin") {
        engine::Log::Info("Sign in with Apple is not available on this platform");
        SetShown(context->loginPanel, false);
        context->SetState(UIState::Title);
        engine::Platform::Current().ShowDialog(
            "Notice", "Sign in with Apple is not available on this computer. Use Google or Facebook.", {"OK"},
            [](const std::string&) {});
    } else if (msg == "Login") {
        SetShown(context->loginPanel, true);
    } else if (msg == "LoginClose" || msg == "BackButton") {
        SetShown(context->loginPanel, false);
        context->SetState(UIState::Title);
    }
}

void GameContext::Login::OnCompleteLogin(const std::string& emailID, const std::string& platform) {
    SaveData* save = SaveData::Instance();
    // An empty key ends here, before the stored account is touched.
    if (emailID.empty() || !save) return;
    // A key equal to the stored one skips registration and only refreshes the user's info.
    if (emailID != save->UserEmail()) {
        save->SetUserEmail(emailID);
        RegistNewUser(emailID, platform);
    }
    if (auto* server = UserServerManager::instance) {
        server->Initilize(save->m_accountInfo);
        // Copies the controller pointer, so the reply does not depend on this state; it is set
        // before the request so that the reply finds it.
        server->OnUserInfoGet = [context = context](const std::string& id) {
            context->OnUserInfoFromServer(id);
        };
        server->GetUserInfo();
    } else {
        engine::Log::Error("sign-in: no UserServerManager on the controller's host");
    }
    save->SaveAccount();
}

// Needs an existing SaveData, which OnCompleteLogin has checked before it calls.
void GameContext::Login::RegistNewUser(const std::string& emailID, const std::string& platform) {
    SaveData* save = SaveData::Instance();
    save->SetUserEmail(emailID);
    // Google is stored as 1 and Facebook as 2; another platform name leaves the type as it was.
    if (platform == "google") save->SetLoginAccountType(1);
    if (platform == "facebook") save->SetLoginAccountType(2);
    save->SaveAccount();
    if (auto* server = UserServerManager::instance) {
        server->Initilize(save->m_accountInfo);
        server->OnUserInfoGet = [context = context](const std::string& id) {
            context->OnUserInfoFromServer(id);
        };
        server->RegistUser(emailID, save->LoginAccountType());
    }
}
