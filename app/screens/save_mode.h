// Save mode: three slots a page over 33 pages, saving and loading looks.
#pragma once

#include "app/game_context.h"

class SaveModePanel;

class GameContext::SaveMode : public OrvikBase::SceneBase<GameContext> {
public:
    explicit SaveMode(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    void RefreshTextInfo();
    // slotIndex 0, 1 or 2 on the current page.
    void SaveLoadAction(std::int32_t slotIndex);
    // index: a slot number 0 to 98.
    void DeletePopup(std::int32_t index);

    bool isSaveMode = true;
    std::int32_t currentPage = 0;
    engine::Ref<SaveModePanel> sm;

private:
    void ShowCurrentPage();

    // A slot that could not be loaded, to be told once the question has closed.
    bool loadFailedNotice_ = false;
};
