// ModelHandler: how she is framed. The camera presets with their two sets
// (menu shown, menu hidden), the screenshot framing, the makeup close-up and
// the switch that turns her head toward the camera. The orbit camera itself
// is the CameraControl on the same object.
#include <fmt/format.h>

#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/animation/look_at.h"
#include "engine/core/log.h"
#include "engine/scene/camera.h"

namespace {

constexpr int32_t kScreenShotPreset = 0;
constexpr int32_t kMakeUpPreset = 1;

const CameraDB* FindPreset(int32_t index) {
    for (const CameraDB& row : StyleDB::CameraSettings())
        if (row.index == index) return &row;
    return nullptr;
}

}  // namespace

CameraControl* ModelHandler::cameraControl() const {
    return gameObject().GetComponent<CameraControl>();
}

// ---- presets -------------------------------------------------------------------------

void ModelHandler::SetCameraPreset(int32_t index) {
    curSelectedIndexCameraPreset = index;
    SetCameraPreset(index, true);
}

void ModelHandler::SetCameraPreset(int32_t index, bool resetUserSetting) {
    const CameraDB* preset = FindPreset(index);
    if (!preset) {
        // NOTE: a number no row has keeps the camera, the preset applied last
        // and her height as they are.
        engine::Log::Error(fmt::format("SetCameraPreset : no camera preset {}; the camera stays", index));
        return;
    }
    curSelectedCameraPreset = *preset;
    CameraControl* control = cameraControl();
    if (!control) engine::Log::Error("SetCameraPreset : the character has no CameraControl");
    const auto set = isHideMainMenu ? CameraControl::MenuSet::Hidden : CameraControl::MenuSet::Shown;
    if (control) control->SetCamera(CameraControl::SetOf(*preset, set), resetUserSetting);
    ModelOffsetY_CameraMode = isHideMainMenu ? preset->modelHeight2_y : preset->modelHeight1_y;
    PlaceBodyHeight();
}

void ModelHandler::SetMenuHide(bool hidden) {
    isHideMainMenu = hidden;
    // The close-up's short hair only stands in while the menu frames her face.
    if (makeUpModeOn_) ReconcileLook();
    // NOTE: on the makeup tab the panel shown again frames her face again;
    // hidden, she stands whole on the user's preset like everywhere else.
    const bool closeUp = makeUpModeOn_ && !isHideMainMenu;
    SetCameraPreset(closeUp ? kMakeUpPreset : curSelectedIndexCameraPreset, closeUp);
}

// ---- screenshot framing -------------------------------------------------------------------

void ModelHandler::SetScreenShotMode() {
    if (CameraControl* control = cameraControl()) control->PushCamera();
    prevMenuHide = isHideMainMenu;
    isHideMainMenu = true;
    if (makeUpModeOn_) ReconcileLook();  // the picture shows her own hair
    SetCameraPreset(kScreenShotPreset, true);
}

void ModelHandler::RestoreScreenShotMode() {
    isHideMainMenu = prevMenuHide;
    if (makeUpModeOn_) ReconcileLook();
    // NOTE: her height stays that of preset 0 until the next preset is applied.
    if (CameraControl* control = cameraControl()) control->PopCamera();
}

// ---- makeup close-up -----------------------------------------------------------------------

// The close-up is a display mode: its short hair and hidden hat are worked
// out from the look record by the reconcile, never kept as a second look.
void ModelHandler::SetMakeUpMode() {
    // NOTE: pressing "makeup" again while the close-up is on frames her
    // afresh but keeps the view from before the close-up as the one to go
    // back to; pushing the close-up itself would strand the camera there.
    if (CameraControl* control = cameraControl(); control && !makeUpModeOn_) control->PushCamera();
    makeUpModeOn_ = true;
    ReconcileLook();
    SetCameraPreset(kMakeUpPreset, true);
}

void ModelHandler::RestoreMakeUpMode() {
    // Off the close-up she shows the record as it is now, whatever was
    // loaded, reset or picked meanwhile. A character that never was in it
    // (a new one, not yet dressed) has nothing to give back, and a leave
    // without an entry keeps the view: only the close-up's own push is popped.
    const bool wasOn = makeUpModeOn_;
    makeUpModeOn_ = false;
    if (!wasOn) return;
    ReconcileLook();
    if (CameraControl* control = cameraControl()) control->PopCamera();
}

// ---- looking at the camera -------------------------------------------------------------------

void ModelHandler::ToggleLookAtCamera(bool on) {
    bOnLookAtCamera = on;
    engine::Camera* main = engine::Camera::Main();
    if (on && !main) engine::Log::Error("ToggleLookAtCamera : no main camera to look at");
    for (engine::LookAtSolver* solver : {lookAtHead.get(), lookAtOuterNeck.get()}) {
        if (!solver) continue;
        // Off keeps the target: the solver eases her head back by itself.
        if (on && main) solver->SetTarget(&main->gameObject());
        solver->SetLookEnabled(on);
    }
}

bool ModelHandler::GetLookAtCameraState() const {
    return bOnLookAtCamera;
}
