/*
 * Brings up the title screen on entry and then waits for buttons, with the first-run check and the
 * quit left to Execute. Enter loads the style database before the account, and the account before
 * the music setting and the sign-in label are applied. The back button's dialog and Execute meet
 * in isExit: the callback sets it, Execute acts on it.
 */
#include "app/screens/title.h"

#include "app/app_settings.h"
#include "app/ui_helpers.h"
#include "catalogue/style_db.h"
#include "engine/platform/platform.h"
#include "persistence/save_data.h"

GameContext::Title::Title(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::Title), "Title") {}

void GameContext::Title::Enter() {
    SceneBase::Enter();
    engine::GameObject& host = context->gameObject();
    // The component on the host doubles as the mark that LoadDB has run, so coming back to this
    // screen does not load again.
    if (!host.GetComponent<StyleDB>()) {
        context->itemDB = host.AddComponent<StyleDB>();
        StyleDB::LoadDB();
    }
    context->LoadAccountInfo();
    SetShown(context->titleCanvas, true);
    SetShown(context->inGameCanvas, false);
    context->BgmSetting(SaveData::Instance()->IsBGMPlay());
    context->SetLoginState();
    SetVersionText();
    if (!context->CheckStoragePermission()) context->GetStoragePermission();
    // A yes from an earlier visit must not quit the app on this one.
    isExit = false;
}

void GameContext::Title::SetVersionText() {
    if (auto* version = FindChild(context->titlePanel, "Version"))
        SetLabel(version, "Version : " + engine::Platform::Current().AppVersion());
}

void GameContext::Title::Execute() {
    if (context->save && context->save->IsFirstLogin()) {
        context->SetState(UIState::UserAgree);
        return;
    }
    // The quit comes on the frame after the dialog's "OK".
    if (isExit) context->QuitApp();
}

void GameContext::Title::Exit() {
    SceneBase::Exit();
}

void GameContext::Title::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    SaveData* save = SaveData::Instance();
    if (msg == "PlayButton") {
        context->SetState(UIState::Loading);
    } else if (msg == "Login") {
        if (!save->UserAgree()) {
            context->SetState(UIState::UserAgree);
        } else if (save->IsOfflineMode()) {
            context->SetState(UIState::Login);
        } else {
            context->SetState(UIState::LogOut);
        }
    } else if (msg == "Talvane") {
        engine::Platform::Current().OpenURL(AppSettings::OtherAppStoreLink);
    } else if (msg == "BackButton") {
        engine::Platform::Current().ShowDialog("Notice", StyleDB::GetStringByIndex(45), {"OK", "CANCEL"},
                                               [this](const std::string& button) {
                                                   // The callback keeps a plain pointer to this state,
                                                   // so the state has to outlive the dialog.
                                                   if (button == "OK") isExit = true;
                                               });
    }
}
