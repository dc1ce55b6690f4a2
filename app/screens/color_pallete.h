// The palette screen: hair and eyebrow colours from the catalogue palette.
#pragma once

#include "app/game_context.h"

class GameContext::ColorPallete : public OrvikBase::SceneBase<GameContext> {
public:
    explicit ColorPallete(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

};
