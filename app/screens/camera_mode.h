// Camera mode: the character framed without the editing menus, with the
// screenshot, share, GIF, preset and look-at buttons.
#pragma once

#include "app/game_context.h"

class GameContext::CameraMode : public OrvikBase::SceneBase<GameContext> {
public:
    explicit CameraMode(GameContext* context);
    void Enter() override;
    void Execute() override;
    void Exit() override;
    void HandleMessage(const std::string& msg) override;

    bool backupState_HideMenu = false;
    bool doShare = false;
};
