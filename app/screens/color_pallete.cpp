#include "app/screens/color_pallete.h"

#include "app/ui_helpers.h"

GameContext::ColorPallete::ColorPallete(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::ColorPallete), "ColorPallete") {
    context->currentColorTarget = ColorChangeTarget::Hair1;
}

void GameContext::ColorPallete::Enter() {
    SceneBase::Enter();
    SetShown(context->colorPanel, true);
    context->ShowPlayUI(false);
}

void GameContext::ColorPallete::Execute() {}

void GameContext::ColorPallete::Exit() {
    SceneBase::Exit();
    SetShown(context->colorPanel, false);
    context->ShowPlayUI(true);
}

void GameContext::ColorPallete::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "Hair1") {
        context->currentColorTarget = ColorChangeTarget::Hair1;
    } else if (msg == "Hair2") {
        context->currentColorTarget = ColorChangeTarget::Hair2;
    } else if (msg == "Eyebrow") {
        context->currentColorTarget = ColorChangeTarget::Eyebrow;
    } else if (msg == "Exit" || msg == "BackButton") {
        context->SetState(UIState::Play);
    }
}
