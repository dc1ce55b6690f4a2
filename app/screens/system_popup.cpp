/*
 * Runs the settings popup as one state of the screen machine: entering shows it, leaving hides it,
 * and HandleMessage does the work in between. SaveData holds both sound settings; the off marks
 * are set from it on entry and again after each flip. The title, exit and back messages leave
 * through SetState, while the sound and store messages set no new state.
 */
#include "app/screens/system_popup.h"

#include "app/app_settings.h"
#include "app/ui_helpers.h"
#include "engine/platform/platform.h"
#include "persistence/save_data.h"

GameContext::SystemPopup::SystemPopup(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::SystemPopup), "SystemPopup") {}

void GameContext::SystemPopup::Enter() {
    SceneBase::Enter();
    SaveData* save = SaveData::Instance();
    SetShown(context->systemPopup, true);
    SetShown(context->BGMOffImage, !save->IsBGMPlay());
    SetShown(context->EffectOffImage, !save->IsEffectPlay());
}

void GameContext::SystemPopup::Execute() {}

void GameContext::SystemPopup::Exit() {
    SceneBase::Exit();
    SetShown(context->systemPopup, false);
}

void GameContext::SystemPopup::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    SaveData* save = SaveData::Instance();
    if (msg == "Title") {
        context->SetState(UIState::Title);
    } else if (msg == "Exit" || msg == "BackButton") {
        context->SetState(UIState::Play);
    } else if (msg == "BGM") {
        // The flag is flipped first because the following lines read it back: with music on it
        // becomes false, BgmSetting gets false, and the off mark appears.
        save->SetIsBGMPlay(!save->IsBGMPlay());
        context->BgmSetting(save->IsBGMPlay());
        save->SaveAccount();
        SetShown(context->BGMOffImage, !save->IsBGMPlay());
    } else if (msg == "Effect") {
        save->SetIsEffectPlay(!save->IsEffectPlay());
        save->SaveAccount();
        SetShown(context->EffectOffImage, !save->IsEffectPlay());
    } else if (msg == "Contact") {
        context->SendMailContact();
    } else if (msg == "Store") {
        engine::Platform::Current().OpenURL(std::string(AppSettings::StoreLinkPrefix) +
                                            AppSettings::StoreIdentifier);
    }
}
