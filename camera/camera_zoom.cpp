/*
 * Turns pinch updates into lens changes on the camera of the same object. Enabling finds the
 * camera, makes a recogniser and registers it with the gesture service; its updates then arrive in
 * Gesture_Updated, and disabling takes it out again. The two speeds, read by Deserialize and
 * carried over by Clone, set how strongly a pinch acts.
 */
#include "camera/camera_zoom.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "camera/camera_settings.h"
#include "engine/core/log.h"
#include "engine/input/gesture_service.h"
#include "engine/input/scale_gesture_recognizer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"

// NOTE: presses reach the UI alone (nothing in the world takes a press), so
// the camera needs no ray casters for pointer events: the gesture service
// already leaves out touches that the UI took.
void CameraZoom::OnEnable() {
    _camera = gameObject().GetComponent<engine::Camera>();
    if (!_camera)
        engine::Log::Error(fmt::format("CameraZoom : {} has no camera to zoom", gameObject().Path()));
    ScaleGesture = std::make_shared<engine::ScaleGestureRecognizer>();
    ScaleGesture->ZoomSpeed = 8.0f;
    // The callback holds a bare `this`, so the recogniser must not deliver updates once this
    // component is gone.
    ScaleGesture->StateUpdated = [this](engine::GestureRecognizer& g) { Gesture_Updated(g); };
    if (auto* service = engine::GestureService::Instance()) service->AddGesture(ScaleGesture);
}

void CameraZoom::OnDisable() {
    if (auto* service = engine::GestureService::Instance()) service->RemoveGesture(ScaleGesture);
}

void CameraZoom::Gesture_Updated(engine::GestureRecognizer& gesture) {
    if (!gesture.IsExecuting()) return;
    auto* scale = dynamic_cast<engine::ScaleGestureRecognizer*>(&gesture);
    if (!scale) return;
    const float multiplier = scale->ScaleMultiplier();
    // A NaN would pass through std::clamp unchanged and stay in the lens, so it is stopped here.
    if (multiplier == 1.0f || !std::isfinite(multiplier)) return;
    // Spreading the fingers gives a negative k: a multiplier of 1.1 gives -0.1, which at the
    // default speeds takes 0.3 degrees off the field of view or 0.08 off the orthographic size.
    const float k = 1.0f - multiplier;
    engine::Log::Debug(fmt::format("Zoom Scale :{} scale Multi : {}", k, multiplier));
    engine::Camera* cam = _camera.get();
    if (!cam) return;
    if (cam->orthographic) {
        cam->orthographicSize = std::clamp(cam->orthographicSize + k * orthoZoomSpeed, kMinOrthographicSize,
                                           kMaxOrthographicSize);
    } else {
        cam->fieldOfView =
            std::clamp(cam->fieldOfView + k * perspectiveZoomSpeed, kMinFieldOfView, kMaxFieldOfView);
    }
}

std::unique_ptr<engine::Component> CameraZoom::Clone() const {
    auto copy = std::make_unique<CameraZoom>();
    copy->perspectiveZoomSpeed = perspectiveZoomSpeed;
    copy->orthoZoomSpeed = orthoZoomSpeed;
    return copy;
}

void CameraZoom::Deserialize(const nlohmann::json& data, engine::SceneReader&) {
    ReadSetting(data, "CameraZoom", "perspectiveZoomSpeed", perspectiveZoomSpeed);
    ReadSetting(data, "CameraZoom", "orthoZoomSpeed", orthoZoomSpeed);
}
