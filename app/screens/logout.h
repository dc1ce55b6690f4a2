// The signed-in account panel: platform, user id, sign-out.
#pragma once

#include "app/game_context.h"

class GameContext::Logout : public OrvikBase::SceneBase<GameContext> {
public:
    explicit Logout(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

private:
    void SignOut();
};
