// The settings popup of the play screen: music, effects, contact, store, title.
#pragma once

#include "app/game_context.h"

class GameContext::SystemPopup : public OrvikBase::SceneBase<GameContext> {
public:
    explicit SystemPopup(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;
};
