/*
 * Shows the terms inside the login panel and turns the reply into a stored answer and the next
 * state. HandleMessage sends the accepting, refusing and backing-out messages to Answer, which
 * writes the account before it changes state; the two terms messages just show or hide the text.
 */
#include "app/screens/user_agree.h"

#include "app/ui_helpers.h"
#include "catalogue/style_db.h"
#include "persistence/save_data.h"

GameContext::UserAgree::UserAgree(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::UserAgree), "UserAgree") {}

void GameContext::UserAgree::Enter() {
    SceneBase::Enter();
    SetShown(context->loginPanel, true);
    if (auto* login = FindChild(context->loginPanel, "Login Panel")) login->SetActive(false);
    agreePanel = FindChild(context->loginPanel, "Guide Panel");
    SetShown(agreePanel, true);
    termsPanel = FindChild(context->loginPanel, "Terms Panel");
    if (context->AgreementText) SetLabel(context->AgreementText.get(), StyleDB::GetStringByIndex(24));
}

void GameContext::UserAgree::Execute() {}

void GameContext::UserAgree::Exit() {
    SceneBase::Exit();
    SetShown(agreePanel, false);
    SetShown(context->loginPanel, false);
}

void GameContext::UserAgree::Answer(bool agreed) {
    SaveData* save = SaveData::Instance();
    save->SetUserAgree(agreed);
    // Cleared for a refusal too: Title tests this flag in Execute and would otherwise send the
    // user straight back here.
    save->SetIsFirstLogin(false);
    save->SaveAccount();
    context->SetState(agreed ? UIState::Login : UIState::Title);
}

// The terms screen writes no base log line for its messages.
void GameContext::UserAgree::HandleMessage(const std::string& msg) {
    if (msg == "UserAgreeOK") {
        Answer(true);
    } else if (msg == "UserAgreeNO") {
        Answer(false);
    } else if (msg == "UserAgreeClose" || msg == "BackButton") {
        // Closing works in two stages: while the terms text is visible it just hides that, and the
        // next close counts as a refusal.
        if (IsShown(termsPanel) && termsPanel->activeInHierarchy()) {
            SetShown(termsPanel, false);
        } else {
            Answer(false);
        }
    } else if (msg == "UserTermsShow") {
        SetShown(termsPanel, true);
    } else if (msg == "UserTermsClose") {
        SetShown(termsPanel, false);
    }
}
