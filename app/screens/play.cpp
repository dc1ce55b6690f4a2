/*
 * Runs the play screen: its button messages switch to the camera, save, palette or settings state,
 * toggle the item panel, or ask before resetting the look. Whether the item panel was open is kept
 * in itemPanelState, recorded on Exit and applied on the next Enter. The GameContext operations
 * further down also serve other screens: SaveMode hides the play controls with ShowPlayUI and
 * strips the look with ResetModelItem before a load.
 */
#include "app/screens/play.h"

#include "app/ui_helpers.h"
#include "character/model_handler.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_element.h"
#include "persistence/save_data.h"

GameContext::Play::Play(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::Play), "Play") {}

void GameContext::Play::Enter() {
    SceneBase::Enter();
    SetShown(context->inGameCanvas, true);
    SetShown(context->inGameSubPanel, itemPanelState);
    // On entry the two toggle buttons are opposites: toggleButton goes with a closed panel,
    // toggleButton2 with an open one.
    SetShown(context->toggleButton, !itemPanelState);
    SetShown(context->toggleButton2, itemPanelState);
    context->CheckStoragePermission();
}

void GameContext::Play::Execute() {}

void GameContext::Play::Exit() {
    SceneBase::Exit();
    // Has to be read before the next line hides the panel, or each return to Play would find it
    // closed.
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
        // The reset changes the record in memory only: the file keeps the old
        // look until the next put-on or palette choice.
        GameContext* controller = context;
        context->MessagePopup(
            37,
            [controller] {
                controller->ResetModelItem();
                // Comes after the reset, so that the default items are not stripped with the rest.
                if (ModelHandler* handler = controller->modelHandler.get()) handler->SetDefaultItem();
                controller->CloseMessagePopup();
            },
            [controller] { controller->CloseMessagePopup(); });
    }
    // FIXME: "CameraModeChange" and "ChangeLookAtLock" come with the orbit
    // camera and the look-at switch; "ExitButton" and "TutorialButton" do nothing.
}

// ---- controller operations of the play screen ----------------------------------------------

void GameContext::InitSubPanel() {
    HandleMainCategory("cloths");
}

void GameContext::ResetModelItem() {
    // Character and record are cleared independently, so the record is emptied even when there is
    // no character.
    if (ModelHandler* handler = modelHandler.get()) handler->RemoveAll();
    if (SaveData* data = SaveData::Instance()) data->RemoveEquipItemAll();
}

void GameContext::ShowPlayUI(bool isShow) {
    for (auto* object : {&leftLine, &rightLine, &basePanel, &buttonPhotoMode, &SystemButton})
        SetShown(*object, isShow);
}

void GameContext::ShowPlayUI_WithCameraMode(bool isShow) {
    // buttonPhotoMode is in the list of ShowPlayUI too, so the later of the two calls decides
    // whether it is shown.
    for (auto* object : {&buttonPallete, &buttonReset, &buttonSaveLoad, &buttonPhotoMode})
        SetShown(*object, isShow);
}

void GameContext::HideUICamera() {
    // Only the drawing stops; the canvas object and its panels keep their active state, so
    // ShowUICamera has nothing else to restore.
    if (auto* canvas = inGameCanvas ? inGameCanvas->GetComponent<engine::ui::Canvas>() : nullptr)
        canvas->SetDrawEnabled(false);
}

void GameContext::ShowUICamera() {
    if (auto* canvas = inGameCanvas ? inGameCanvas->GetComponent<engine::ui::Canvas>() : nullptr)
        canvas->SetDrawEnabled(true);
}

void GameContext::ItemToggle() {
    SetShown(inGameSubPanel, !IsShown(inGameSubPanel));
    // Read again after the switch, so the banner height fits the panel as it now stands.
    bool shown = IsShown(inGameSubPanel);
    if (auto* element = bannerArea ? bannerArea->GetComponent<engine::ui::LayoutElement>() : nullptr)
        element->flexibleHeight = shown ? 0.2f : 0.15f;
    // FIXME: the camera framing follows the panel (SetMenuHide) once the character lands.
}
