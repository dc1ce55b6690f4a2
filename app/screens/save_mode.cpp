#include "app/screens/save_mode.h"

#include <algorithm>

#include "app/ui_helpers.h"

GameContext::SaveMode::SaveMode(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::SaveMode), "SaveMode") {}

void GameContext::SaveMode::Enter() {
    SceneBase::Enter();
    SetShown(context->savePanel, true);
    context->ShowPlayUI(false);
    RefreshTextInfo();
}

void GameContext::SaveMode::Execute() {}

void GameContext::SaveMode::Exit() {
    SceneBase::Exit();
    SetShown(context->savePanel, false);
    context->ShowPlayUI(true);
    SetShown(context->basePanel, true);
}

void GameContext::SaveMode::RefreshTextInfo() {
    SetLabel(context->labelSaveLoad.get(), isSaveMode ? "SAVE" : "LOAD");
}

void GameContext::SaveMode::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "Prev") {
        currentPage = std::max(0, currentPage - 1);
    } else if (msg == "Next") {
        currentPage = std::min(32, currentPage + 1);
    } else if (msg == "SaveMode") {
        isSaveMode = true;
        RefreshTextInfo();
    } else if (msg == "LoadMode") {
        isSaveMode = false;
        RefreshTextInfo();
    } else if (msg == "Exit" || msg == "BackButton") {
        context->SetState(UIState::Play);
    }
    // FIXME: the slots themselves (save, load, delete, page drawing) arrive
    // with the save screens.
}
