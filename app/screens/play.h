// The play screen: the character in the room, the item panel and the buttons
// to the settings, camera mode, save slots and the palette.
#pragma once

#include "app/game_context.h"

class GameContext::Play : public OrvikBase::SceneBase<GameContext> {
public:
    explicit Play(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    bool itemPanelState = true;
};
