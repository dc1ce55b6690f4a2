// The title screen: the first state of the run. Loads the catalogue (once)
// and the account, starts the music, shows the sign-in label and the version,
// asks for the storage permission, and hands over to the terms on a first run.
#pragma once

#include "app/game_context.h"

class GameContext::Title : public OrvikBase::SceneBase<GameContext> {
public:
    explicit Title(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    void SetVersionText();

    bool isExit = false;
};
