// The sign-in panel: Google, Facebook and Apple buttons and the notice text.
#pragma once

#include "app/game_context.h"

class GameContext::Login : public OrvikBase::SceneBase<GameContext> {
public:
    explicit Login(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;
};
