/*
 * Runs the play screen: its button messages lead to the other screens, and the controller
 * operations below change the look, the item panel and the camera lock. Exit remembers whether the
 * item panel was open and Enter restores it, so a visit to another screen does not lose the user's
 * choice. IsItemPanelShown relies on that same remembered value while another screen is current.
 * Changes to the look are worked out by look_rules and applied through ChangeLook.
 */
#include "app/screens/play.h"

#include "app/ui_helpers.h"
#include "character/look_rules.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_element.h"
#include "persistence/save_data.h"

GameContext::Play::Play(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::Play), "Play") {}

void GameContext::Play::Enter() {
    SceneBase::Enter();
    SetShown(context->inGameCanvas, true);
    SetShown(context->inGameSubPanel, itemPanelState);
    // The two toggle buttons are opposites: toggleButton shows while the panel is closed,
    // toggleButton2 while it is open.
    SetShown(context->toggleButton, !itemPanelState);
    SetShown(context->toggleButton2, itemPanelState);
    context->CheckStoragePermission();
}

void GameContext::Play::Execute() {}

void GameContext::Play::Exit() {
    SceneBase::Exit();
    // Must be read before the panel is hidden on the next line, or the panel would come back
    // closed each time.
    itemPanelState = IsShown(context->inGameSubPanel);
    SetShown(context->inGameSubPanel, false);
    SetShown(context->toggleButton, false);
    SetShown(context->toggleButton2, false);
}

void GameContext::Play::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "CameraButton") {
        context->SetState(UIState::CameraMode);
    } else if (msg == "SaveLoadButton") {
        context->SetState(UIState::SaveMode);
    } else if (msg == "ColorButton") {
        context->SetState(UIState::ColorPallete);
    } else if (msg == "SystemButton" || msg == "BackButton") {
        context->SetState(UIState::SystemPopup);
    } else if (msg == "ItemListToggle") {
        context->ItemToggle();
    } else if (msg == "RemoveAll") {
        // Both answers hold the controller rather than this state. The look is reset only on the
        // first one, and each closes the popup itself.
        GameContext* controller = context;
        context->MessagePopup(
            37,
            [controller] {
                controller->ResetLook();
                controller->CloseMessagePopup();
            },
            [controller] { controller->CloseMessagePopup(); });
    } else if (msg == "CameraModeChange") {
        context->PresetCameraButtonClicked();
    } else if (msg == "ChangeLookAtLock") {
        context->LookAtLockButtonClicked();
    }
    // "ExitButton" and "TutorialButton" are accepted and do nothing.
}

// ---- controller operations of the play screen ----------------------------------------------

void GameContext::InitSubPanel() {
    HandleMainCategory("cloths");
}

void GameContext::ResetModelItem() {
    SaveData* data = SaveData::Instance();
    if (!data || !data->saveData) {
        engine::Log::Error("ResetModelItem : no look is loaded");
        return;
    }
    ChangeLook(look_rules::RemoveEquipItemAll(*data->saveData));
}

void GameContext::ResetLook() {
    SaveData* data = SaveData::Instance();
    if (!data || !data->saveData) {
        engine::Log::Error("ResetLook : no look is loaded; nothing is reset");
        return;
    }
    // Whether she exists yet or not, the record takes the defaults: a
    // character made later is dressed from it.
    ChangeLook(look_rules::ResetLook(*data->saveData));
}

bool GameContext::IsItemPanelShown() const {
    // Another screen hides the panel while it is current (a popup over the
    // play screen does not); the play screen keeps what the user chose.
    if (!stateManager) return IsShown(inGameSubPanel);
    // Play's own record is found by its state id, which is what makes the cast valid. With the
    // panel open, going to camera mode stores true and hides the panel: IsShown then says false,
    // while this method still answers true.
    const Play* play = nullptr;
    for (const auto& state : stateManager->states)
        if (state->stateID == static_cast<std::int32_t>(UIState::Play))
            play = static_cast<const Play*>(state.get());
    const bool playShown = stateManager->currentState == play || stateManager->stackedState == play;
    if (!play || playShown) return IsShown(inGameSubPanel);
    return play->itemPanelState;
}

void GameContext::ShowPlayUI(bool isShow) {
    for (auto* object : {&leftLine, &rightLine, &basePanel, &buttonPhotoMode, &SystemButton})
        SetShown(*object, isShow);
}

// buttonPhotoMode is also in ShowPlayUI's list, so for that button the later of the two calls
// decides.
void GameContext::ShowPlayUI_WithCameraMode(bool isShow) {
    for (auto* object : {&buttonPallete, &buttonReset, &buttonSaveLoad, &buttonPhotoMode})
        SetShown(*object, isShow);
}

// Stops the canvas drawing without touching what is shown on it, so ShowUICamera brings the same
// panels back.
void GameContext::HideUICamera() {
    if (auto* canvas = inGameCanvas ? inGameCanvas->GetComponent<engine::ui::Canvas>() : nullptr)
        canvas->SetDrawEnabled(false);
}

void GameContext::ShowUICamera() {
    if (auto* canvas = inGameCanvas ? inGameCanvas->GetComponent<engine::ui::Canvas>() : nullptr)
        canvas->SetDrawEnabled(true);
}

void GameContext::ItemToggle() {
    SetShown(inGameSubPanel, !IsShown(inGameSubPanel));
    // The banner's share of the layout and the model's menu flag follow the panel's state after
    // the toggle: 0.2 when open, 0.15 when closed.
    bool shown = IsShown(inGameSubPanel);
    if (auto* element = bannerArea ? bannerArea->GetComponent<engine::ui::LayoutElement>() : nullptr)
        element->flexibleHeight = shown ? 0.2f : 0.15f;
    if (ModelHandler* handler = modelHandler.get()) handler->SetMenuHide(!shown);
}

void GameContext::LookAtLockButtonClicked() {
    // The flag flips even when there is no model, and the button image follows the flag.
    bOnLookCamera = !bOnLookCamera;
    if (ModelHandler* handler = modelHandler.get()) handler->ToggleLookAtCamera(bOnLookCamera);
    SetShown(LookCameraToggleImage, bOnLookCamera);
}
