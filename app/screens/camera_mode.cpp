#include "app/screens/camera_mode.h"

#include <cmath>

#include "app/notify_popup_panel.h"
#include "app/string_format.h"
#include "app/ui_helpers.h"
#include "camera/camera_control.h"
#include "capture/gif_screenshot.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/core/log.h"
#include "engine/ui/text.h"

namespace {
// Localised texts of camera mode.
constexpr std::int32_t kGifProgress = 12;  // "{0}" is the percentage
constexpr std::int32_t kPictureStored = 13;

std::string GifProgressText(int percent) {
    return FormatIndexed(StyleDB::GetStringByIndex(kGifProgress), {std::to_string(percent)});
}
}  // namespace

GameContext::CameraMode::CameraMode(GameContext* context)
    : SceneBase(context, static_cast<std::int32_t>(UIState::CameraMode), "CameraMode") {}

void GameContext::CameraMode::Enter() {
    SceneBase::Enter();
    SetShown(context->cameraPanel, true);
    context->ShowPlayUI_WithCameraMode(false);
    ModelHandler* handler = context->modelHandler.get();
    backupState_HideMenu = handler ? handler->isHideMainMenu : false;
    backupState_CameraIndex = context->currentCameraIndex;
    // The view of the play screen (a close-up of her face on the makeup
    // tab, say) is kept to go back to, whatever presets are chosen here.
    if (CameraControl* control = handler ? handler->cameraControl() : nullptr) control->PushCamera();
    if (handler) handler->SetMenuHide(true);
}

void GameContext::CameraMode::Execute() {}

void GameContext::CameraMode::Exit() {
    SceneBase::Exit();
    SetShown(context->cameraPanel, false);
    context->ShowPlayUI_WithCameraMode(true);
    ModelHandler* handler = context->modelHandler.get();
    if (!handler) return;
    if (context->currentCameraIndex != backupState_CameraIndex) {
        // A preset chosen here is let go with the view: the one from before is chosen again.
        if (backupState_CameraIndex >= 0) handler->curSelectedIndexCameraPreset = backupState_CameraIndex;
        context->ShowCameraPresetNumber(backupState_CameraIndex);
    }
    handler->SetMenuHide(backupState_HideMenu);
    if (CameraControl* control = handler->cameraControl()) control->PopCamera();
}

void GameContext::CameraMode::HandleMessage(const std::string& msg) {
    SceneBase::HandleMessage(msg);
    if (msg == "CameraModeScreenShot") {
        TakeScreenShot(false);
    } else if (msg == "CameraModeShare") {
        TakeScreenShot(true);
    } else if (msg == "CameraModeGif") {
        TakeGif();
    } else if (msg == "CameraModeChange") {
        context->PresetCameraButtonClicked();
    } else if (msg == "ChangeLookAtLock") {
        context->LookAtLockButtonClicked();
    } else if (msg == "CameraModeExit" || msg == "BackButton") {
        context->SetState(UIState::Play);
    }
}

void GameContext::CameraMode::TakeScreenShot(bool share) {
    GifScreenShot* capture = context->Capture();
    if (!capture) return;
    context->HideUICamera();
    doShare = share;
    // A picture the gallery could not take has its own notice from the
    // capture; the interface comes back all the same.
    GameContext* controller = context;
    capture->SavePNG([this](const std::string& path) { OnCompleteTakeScreenShot(path); },
                     [this, controller](const std::string&) {
                         controller->ShowUICamera();
                         doShare = false;
                     });
}

void GameContext::CameraMode::TakeGif() {
    GifScreenShot* capture = context->Capture();
    if (!capture) return;
    // The popup closes once the GIF is in the gallery, even when camera mode
    // was left while the frames were taken. A failure brings its own notice,
    // which replaces the popup; one shown as a native dialog leaves it to close here.
    capture->StartCapture([this] { OnStartRecording(); }, [this] { CloseProgressPopup(); },
                          [this](float progress) { OnProgressRecording(progress); },
                          [this](const std::string&) { CloseProgressPopup(); });
}

void GameContext::CameraMode::OnCompleteTakeScreenShot(const std::string& path) {
    context->ShowUICamera();
    context->CloseMessagePopup();
    if (doShare && context->share) {
        engine::ShareSheet& sheet = *context->share;
        sheet.Clear();
        sheet.SetTitle("Vornika");
        sheet.SetSubject("");
        sheet.AddFile(path);
        sheet.Share();
    }
    doShare = false;
    GameContext* controller = context;
    context->MessagePopup(
        kPictureStored, [controller] { controller->CloseMessagePopup(); }, nullptr);
}

void GameContext::CameraMode::OnStartRecording() {
    context->MessagePopup(GifProgressText(0), nullptr, nullptr);
    progressShown_ = true;
}

NotifyPopupPanel* GameContext::CameraMode::ProgressPopup() const {
    // The progress popup is the buttonless one shown since encoding began; a
    // notice that took its place (a GIF the gallery could not take) has its
    // OK, and once the back key has closed it no popup is current.
    const auto* current = context->stateManager->GetCurrentState();
    const bool popupShown = current && current->stateID == static_cast<std::int32_t>(UIState::NotifyPopup);
    auto* panel = context->notifyPopup ? context->notifyPopup->GetComponent<NotifyPopupPanel>() : nullptr;
    if (!progressShown_ || !popupShown || !panel || (panel->OKButton && panel->OKButton->activeSelf()))
        return nullptr;
    return panel;
}

void GameContext::CameraMode::CloseProgressPopup() {
    if (ProgressPopup()) context->CloseMessagePopup();
    progressShown_ = false;
}

void GameContext::CameraMode::OnProgressRecording(float progress) {
    // Once the progress popup is gone (the back key closes it) the reports
    // change nothing on screen.
    if (NotifyPopupPanel* panel = ProgressPopup())
        panel->UpdateText(GifProgressText(static_cast<int>(std::trunc(progress * 100.0f))));
}

// ---- controller operations for the save preview -----------------------------------------------

GifScreenShot* GameContext::Capture() {
    auto* capture = gameObject().GetComponent<GifScreenShot>();
    if (!capture) engine::Log::Error("GameContext : there is no GifScreenShot beside the controller");
    return capture;
}

void GameContext::OnStartSaveScreenShot() {
    HideUICamera();
    if (ModelHandler* handler = modelHandler.get()) handler->SetScreenShotMode();
}

void GameContext::OnEndSaveScreenShot() {
    ShowUICamera();
    if (ModelHandler* handler = modelHandler.get()) handler->RestoreScreenShotMode();
}

// ---- controller operations for the camera's preset number ------------------------------------

void GameContext::ShowCameraPresetNumber(std::int32_t index) {
    currentCameraIndex = index;
    if (auto* label = labelPresetNumber ? labelPresetNumber->GetComponent<engine::ui::Text>() : nullptr)
        label->SetText(index >= 0 ? std::to_string(index + 1) : "-");
}

void GameContext::ShowSavedCameraPreset() {
    ModelHandler* handler = modelHandler.get();
    CameraControl* control = handler ? handler->cameraControl() : nullptr;
    if (!control) return;
    const std::int32_t preset = control->SavedViewPreset();
    // The view keeps its offsets on that preset: showing or hiding the
    // menu moves it to the other set of the same preset.
    if (preset >= 0) handler->curSelectedIndexCameraPreset = preset;
    ShowCameraPresetNumber(preset);
}
