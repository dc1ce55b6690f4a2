#include "app/screens/camera_mode.h"

#include "app/ui_helpers.h"

GameContext::CameraMode::CameraMode(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::CameraMode), "CameraMode") {}

void GameContext::CameraMode::Enter() {
    SceneBase::Enter();
    SetShown(context->cameraPanel, true);
    context->ShowPlayUI_WithCameraMode(false);
}

void GameContext::CameraMode::Execute() {}

void GameContext::CameraMode::Exit() {
    SceneBase::Exit();
    SetShown(context->cameraPanel, false);
    context->ShowPlayUI_WithCameraMode(true);
}

void GameContext::CameraMode::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "CameraModeExit" || msg == "BackButton") context->SetState(UIState::Play);
    // FIXME: the captures and the camera presets arrive with the capture work.
}
