#include "camera/camera_control.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "camera/camera_settings.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/gesture_service.h"
#include "engine/input/pan_gesture_recognizer.h"
#include "engine/input/scale_gesture_recognizer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace {

constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};

bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ---- life -------------------------------------------------------------------

void CameraControl::Start() {
    DragGesture = std::make_shared<engine::PanGestureRecognizer>();
    DragGesture->MinimumTouches = 1;
    DragGesture->MaximumTouches = 1;
    DragGesture->StateUpdated = [this](engine::GestureRecognizer& g) { OneTouchDragGestureUpdated(g); };

    PanGesture = std::make_shared<engine::PanGestureRecognizer>();
    PanGesture->MinimumTouches = 2;
    PanGesture->MaximumTouches = 3;
    PanGesture->StateUpdated = [this](engine::GestureRecognizer& g) { PanGesture_Updated(g); };

    ScaleGesture = std::make_shared<engine::ScaleGestureRecognizer>();
    ScaleGesture->MinimumTouches = 2;
    ScaleGesture->MaximumTouches = 2;
    ScaleGesture->ZoomSpeed = 3.0f;
    ScaleGesture->StateUpdated = [this](engine::GestureRecognizer& g) { ScaleGesture_Updated(g); };

    if (auto* service = engine::GestureService::Instance()) {
        service->AddGesture(DragGesture);
        service->AddGesture(PanGesture);
        service->AddGesture(ScaleGesture);
        service->SetMouseForTouch(true);
    } else {
        engine::Log::Error("CameraControl : no gesture service; the camera does not follow touches");
    }

    if (!isInitDone) InitFirstOrbit();
}

void CameraControl::OnDestroy() {
    if (auto* service = engine::GestureService::Instance()) {
        service->RemoveGesture(DragGesture);
        service->RemoveGesture(PanGesture);
        service->RemoveGesture(ScaleGesture);
    }
    if (OrbitTarget) engine::GameObject::Destroy(OrbitTarget.get());
}

void CameraControl::InitFirstOrbit() {
    if (isInitDone) return;
    engine::Camera* main = engine::Camera::Main();
    if (!main) {
        engine::Log::Error("CameraControl : no main camera to orbit");
        return;
    }
    mainCamera_ = main;
    // The rig named by the scene or prefab when it holds the main camera;
    // the main camera's parent otherwise.
    Orbiter = main->gameObject().parent();
    if (!orbiterPath_.empty()) {
        engine::GameObject* named = engine::World::Get().Find(orbiterPath_);
        if (named && main->gameObject().parent() == named) {
            Orbiter = named;
        } else {
            engine::Log::Warning(fmt::format(
                "CameraControl : the rig {} is not the main camera's parent; the camera's parent is used",
                orbiterPath_));
        }
    }
    if (!Orbiter)
        engine::Log::Warning(
            "CameraControl : the main camera has no parent rig; the pan moves the camera alone");
    auto* target = engine::GameObject::Create("cameraOrbitTarget");
    target->transform().SetPosition(kFirstOrbitTargetPosition);
    OrbitTarget = target;
    isInitDone = true;
}

engine::Camera* CameraControl::camera() const {
    return mainCamera_.get();
}

bool CameraControl::HasRig() {
    if (mainCamera_ && OrbitTarget) {
        rigMissingLogged_ = false;
        return true;
    }
    if (!rigMissingLogged_)
        engine::Log::Error(isInitDone
                               ? "CameraControl : the camera or its orbit target is gone; the view stays"
                               : "CameraControl : not initialised (no main camera); the view stays");
    rigMissingLogged_ = true;
    return false;
}

void CameraControl::RaiseTargetAndRig(float amount) {
    engine::Transform& target = OrbitTarget->transform();
    target.Translate(target.up() * amount);
    if (Orbiter) {
        engine::Transform& rig = Orbiter->transform();
        rig.Translate(rig.up() * amount);
    } else {
        mainCamera_->transform().Translate(target.up() * amount);
    }
    rigRaised_ += amount;
}

// ---- presets ----------------------------------------------------------------

bool CameraControl::IsUsablePreset(glm::vec3 distFromTarget, float orbiterHeight) const {
    const float farClip = mainCamera_ ? mainCamera_->farClip : 0.0f;
    const float distance = glm::length(distFromTarget);
    return IsFinite(distFromTarget) && std::isfinite(orbiterHeight) && distance >= kMinPresetDistance &&
           distance < farClip && std::abs(orbiterHeight) < farClip;
}

void CameraControl::SetCamera(glm::vec3 _distFromTarget, float _orbiterHeight, bool _resetUserSetting) {
    // 1. The first preset may come before Start.
    if (!isInitDone) InitFirstOrbit();
    if (!HasRig()) return;
    if (!IsUsablePreset(_distFromTarget, _orbiterHeight)) {
        engine::Log::Error(
            fmt::format("CameraControl.SetCamera : distance ({}, {}, {}) and orbiter height {} cannot frame "
                        "the character; "
                        "the view is kept",
                        _distFromTarget.x, _distFromTarget.y, _distFromTarget.z, _orbiterHeight));
        return;
    }
    engine::Transform& target = OrbitTarget->transform();
    engine::Transform& cam = mainCamera_->transform();
    // The rig goes back to where it stood before any pan; step 9 raises it again.
    if (rigRaised_ != 0.0f) RaiseTargetAndRig(-rigRaised_);

    // 2.-3.
    target.SetPosition({0.0f, _orbiterHeight, 0.0f});
    cam.SetPosition(target.position() - _distFromTarget);
    cam.LookAt(target.position(), kWorldUp);
    // 4.
    DistFromTarget = _distFromTarget;
    OrbiterHeight = _orbiterHeight;
    // 5.
    if (_resetUserSetting) {
        UserRotateX_Accum = 0.0f;
        UserZoom_Accum = -1.0f;
        UserRotateY_Accum = 0.0f;
        UserSpanHeight = 0.0f;
    }
    // 6.-7. Yaw about the world's up axis, then pitch about the camera's right.
    cam.RotateAround(target.position(), kWorldUp, UserRotateX_Accum);
    cam.RotateAround(target.position(), cam.right(), UserRotateY_Accum);
    // 8. The pinched distance along the new view direction.
    if (UserZoom_Accum != -1.0f) cam.SetPosition(target.position() - UserZoom_Accum * cam.forward());
    // 9.
    if (UserSpanHeight != 0.0f) RaiseTargetAndRig(UserSpanHeight);
}

void CameraControl::BackupCamera() {
    Backup_DistFromTarget = DistFromTarget;
    Backup_OrbiterHeight = OrbiterHeight;
    Backup_UserRotateX_Accum = UserRotateX_Accum;
    Backup_UserRotateY_Accum = UserRotateY_Accum;
    Backup_UserZoom_Accum = UserZoom_Accum;
    Backup_UserSpanHeight = UserSpanHeight;
}

void CameraControl::RestoreCamera() {
    if (!isInitDone) InitFirstOrbit();
    // A backup SetCamera would refuse (one never taken holds (1, 1, 1)) must
    // not leave the offsets of one view on top of another.
    if (!HasRig()) return;
    if (!IsUsablePreset(Backup_DistFromTarget, Backup_OrbiterHeight)) {
        engine::Log::Error("CameraControl.RestoreCamera : the backup holds no usable view; the view is kept");
        return;
    }
    UserRotateX_Accum = Backup_UserRotateX_Accum;
    UserRotateY_Accum = Backup_UserRotateY_Accum;
    UserZoom_Accum = Backup_UserZoom_Accum;
    UserSpanHeight = Backup_UserSpanHeight;
    SetCamera(Backup_DistFromTarget, Backup_OrbiterHeight, false);
}

// ---- gestures ---------------------------------------------------------------

void CameraControl::OneTouchDragGestureUpdated(engine::GestureRecognizer& gesture) {
    if (!gesture.IsExecuting()) return;
    auto* drag = dynamic_cast<engine::PanGestureRecognizer*>(&gesture);
    if (!drag) return;
    const float deltaX = drag->DeltaX();
    const float deltaY = drag->DeltaY();
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY)) return;
    if (!HasRig()) return;
    engine::Transform& cam = mainCamera_->transform();
    const glm::vec3 pivot = OrbitTarget->transform().position();
    if (deltaX != 0.0f) {
        UserRotateX_Accum += deltaX * 0.5f;
        cam.RotateAround(pivot, kWorldUp, deltaX * 0.5f);
    }
    if (deltaY != 0.0f) {
        float a = deltaY * -0.25f;
        if (a < 0.0f && UserRotateY_Accum + a < RotateDownLimit) a = RotateDownLimit - UserRotateY_Accum;
        if (a > 0.0f && UserRotateY_Accum + a > RotateUpLimit) a = RotateUpLimit - UserRotateY_Accum;
        UserRotateY_Accum += a;
        cam.RotateAround(pivot, cam.right(), a);
    }
}

void CameraControl::PanGesture_Updated(engine::GestureRecognizer& gesture) {
    if (!gesture.IsExecuting()) return;
    auto* pan = dynamic_cast<engine::PanGestureRecognizer*>(&gesture);
    if (!pan || !std::isfinite(pan->DeltaY())) return;
    PerformPan(pan->DeltaY() * 0.3f * OrbitYPanSpeed * engine::Time::deltaTime());
}

void CameraControl::PerformPan(float _deltaValue) {
    if (!std::isfinite(_deltaValue) || !HasRig()) return;
    float d = _deltaValue;
    if (d < 0.0f && UserSpanHeight + d < minPanValue) d = minPanValue - UserSpanHeight;
    if (d > 0.0f && UserSpanHeight + d > maxPanValue) d = maxPanValue - UserSpanHeight;
    UserSpanHeight += d;
    RaiseTargetAndRig(d);
}

void CameraControl::ScaleGesture_Updated(engine::GestureRecognizer& gesture) {
    if (!gesture.IsExecuting()) return;
    auto* scale = dynamic_cast<engine::ScaleGestureRecognizer*>(&gesture);
    if (!scale) return;
    const float m = scale->ScaleMultiplier();
    if (!std::isfinite(m) || m <= -1.0f || m >= 3.0f) return;
    if (!HasRig()) return;
    engine::Transform& cam = mainCamera_->transform();
    const glm::vec3 pivot = OrbitTarget->transform().position();
    float a = (m - 1.0f) * zoomScaleFactor;
    if (!std::isfinite(a)) return;
    const float d = glm::length(pivot - cam.position());
    // A step that would pass a limit ends exactly on it.
    float distance = d - a;
    if (a < 0.0f && distance > zoomMax) distance = zoomMax;
    if (a > 0.0f && distance < zoomMin) distance = zoomMin;
    // Along the view direction: the camera always looks at the target.
    cam.SetPosition(pivot - distance * cam.forward());
    UserZoom_Accum = distance;
}

// ---- per frame ----------------------------------------------------------------

void CameraControl::Update() {
    // 8. Tuning mode: the test placement overrides every gesture while on.
    if (!bChange || !isInitDone || !HasRig()) return;
    engine::Transform& target = OrbitTarget->transform();
    engine::Transform& cam = mainCamera_->transform();
    target.SetPosition({0.0f, testOrbitTargetHeight, 0.0f});
    cam.SetPosition(target.position() - testOrbitPos);
    cam.LookAt(target.position(), kWorldUp);
}

std::unique_ptr<engine::Component> CameraControl::Clone() const {
    auto copy = std::make_unique<CameraControl>();
    copy->OrbitYPanSpeed = OrbitYPanSpeed;
    copy->zoomScaleFactor = zoomScaleFactor;
    copy->bChange = bChange;
    copy->testOrbitTargetHeight = testOrbitTargetHeight;
    copy->testOrbitPos = testOrbitPos;
    copy->orbiterPath_ = orbiterPath_;
    return copy;
}

void CameraControl::Deserialize(const nlohmann::json& data, engine::SceneReader&) {
    ReadSetting(data, "CameraControl", "OrbitYPanSpeed", OrbitYPanSpeed);
    ReadSetting(data, "CameraControl", "zoomScaleFactor", zoomScaleFactor);
    ReadSetting(data, "CameraControl", "bChange", bChange);
    ReadSetting(data, "CameraControl", "testOrbitTargetHeight", testOrbitTargetHeight);
    ReadSetting(data, "CameraControl", "testOrbitPos", testOrbitPos);
    // An object path in the room: the prefab is made before it knows the scene.
    if (auto it = data.find("Orbiter"); it != data.end() && it->is_string())
        orbiterPath_ = it->get<std::string>();
}
