// The loading step: reads the working look and starts play (one frame).
#pragma once

#include "app/game_context.h"

class GameContext::Loading : public OrvikBase::SceneBase<GameContext> {
public:
    explicit Loading(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    // Messages are only logged (the base state's HandleMessage).
};
