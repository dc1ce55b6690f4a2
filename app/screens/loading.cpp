/*
 * Reads the stored look on entry and moves on to Play at the first Execute, so the state lasts one
 * update; leaving it asks for RoomScene.
 */
#include "app/screens/loading.h"

#include "app/ui_helpers.h"
#include "persistence/save_data.h"

GameContext::Loading::Loading(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::Loading), "Loading") {}

void GameContext::Loading::Enter() {
    SceneBase::Enter();
    SetShown(context->titleCanvas, false);
    context->itemCategoryFilter = "hair";
    SaveData::Instance()->Load("SaveData.dat");
}

void GameContext::Loading::Execute() {
    context->SetState(UIState::Play);
}

void GameContext::Loading::Exit() {
    SceneBase::Exit();
    context->ChangScene("RoomScene");
}
