// The notice popup, pushed over the current state by GameContext::MessagePopup.
#pragma once

#include "app/game_context.h"

class GameContext::NotifyPopup : public OrvikBase::SceneBase<GameContext> {
public:
    explicit NotifyPopup(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    Action OkCallback;
    Action NoCallback;
};
