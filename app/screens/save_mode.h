// Save mode: three slots a page over 33 pages, saving and loading looks.
#pragma once

#include "app/game_context.h"

class GameContext::SaveMode : public OrvikBase::SceneBase<GameContext> {
public:
    explicit SaveMode(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    void RefreshTextInfo();

    bool isSaveMode = true;
    std::int32_t currentPage = 0;
};
