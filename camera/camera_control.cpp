#include "camera/camera_control.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "camera/camera_settings.h"
#include "catalogue/camera_db.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/gesture_service.h"
#include "engine/input/pan_gesture_recognizer.h"
#include "engine/input/scale_gesture_recognizer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace {

// Axis of the yaw and up hint of LookAt. It is the world's up and not the camera's, so a pitched
// camera still turns without rolling.
constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};

// std::isfinite is false for NaN as well as for the infinities, so one bad component rejects the
// whole vector.
bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every live control, so that a saved view finds the character's camera.
std::vector<CameraControl*>& LiveControls() {
    static std::vector<CameraControl*> controls;
    return controls;
}

// Degrees in (-180, 180].
float Wrapped(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// About the up axis, clockwise seen from above: the turn that brings +z onto `v`.
float Azimuth(glm::vec3 v) {
    return glm::degrees(std::atan2(v.x, v.z));
}
float Elevation(glm::vec3 v) {
    return glm::degrees(std::asin(glm::clamp(v.y, -1.0f, 1.0f)));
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

CameraControl::~CameraControl() {
    std::erase(LiveControls(), this);
}

void CameraControl::OnDestroy() {
    std::erase(LiveControls(), this);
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
    sceneFieldOfView_ = main->fieldOfView;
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
    LiveControls().push_back(this);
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
    // Raising the rig carries its child camera along by the same amount as the target, so distance
    // and view angle stay as they are. Without a rig the camera itself takes the step. A negative
    // amount lowers.
    engine::Transform& target = OrbitTarget->transform();
    target.Translate(target.up() * amount);
    if (Orbiter) {
        engine::Transform& rig = Orbiter->transform();
        rig.Translate(rig.up() * amount);
    } else {
        mainCamera_->transform().Translate(target.up() * amount);
    }
    // The running sum of what was really applied. SetCamera passes its negative to get back to the
    // height before any pan.
    rigRaised_ += amount;
}

// ---- presets ----------------------------------------------------------------

CameraControl::PresetSet CameraControl::SetOf(const CameraDB& row, MenuSet set) {
    if (set == MenuSet::Hidden) return {{row.pos_x2, row.pos_y2, row.pos_z2}, row.orbiterHeight2_y, row.fov2};
    return {{row.pos_x1, row.pos_y1, row.pos_z1}, row.orbiterHeight1_y, row.fov1};
}

bool CameraControl::IsWithinLimits(const PresetSet& set) {
    const float distance = glm::length(set.distFromTarget);
    const bool lens =
        set.fieldOfView == 0.0f || (set.fieldOfView >= kMinFieldOfView && set.fieldOfView <= kMaxFieldOfView);
    // A hundredth of slack: a row is written to two decimals.
    return IsFinite(set.distFromTarget) && std::isfinite(set.orbiterHeight) && distance >= zoomMin - 0.01f &&
           distance <= zoomMax + 0.01f && lens;
}

bool CameraControl::IsUsablePreset(glm::vec3 distFromTarget, float orbiterHeight, float fieldOfView) const {
    const float farClip = mainCamera_ ? mainCamera_->farClip : 0.0f;
    const float distance = glm::length(distFromTarget);
    return IsFinite(distFromTarget) && std::isfinite(orbiterHeight) && distance >= kMinPresetDistance &&
           distance < farClip && std::abs(orbiterHeight) < farClip && std::isfinite(fieldOfView) &&
           (fieldOfView == 0.0f || (fieldOfView > 0.0f && fieldOfView < 180.0f));
}

void CameraControl::SetCamera(glm::vec3 _distFromTarget, float _orbiterHeight, bool _resetUserSetting,
                              float _fieldOfView) {
    // 1. The first preset may come before Start.
    if (!isInitDone) InitFirstOrbit();
    if (!HasRig()) return;
    if (!IsUsablePreset(_distFromTarget, _orbiterHeight, _fieldOfView)) {
        engine::Log::Error(fmt::format(
            "CameraControl.SetCamera : distance ({}, {}, {}), orbiter height {} and lens {} cannot "
            "frame the character; the view is kept",
            _distFromTarget.x, _distFromTarget.y, _distFromTarget.z, _orbiterHeight, _fieldOfView));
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
    // 4. The lens belongs to the preset: the far presets see her whole from
    // within the pinch's reach through a wider one.
    DistFromTarget = _distFromTarget;
    OrbiterHeight = _orbiterHeight;
    FieldOfView = _fieldOfView;
    mainCamera_->fieldOfView = _fieldOfView > 0.0f ? _fieldOfView : sceneFieldOfView_;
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

// ---- nested framings ------------------------------------------------------------

CameraControl::View CameraControl::CurrentView() const {
    return {DistFromTarget, OrbiterHeight,  UserRotateX_Accum, UserRotateY_Accum,
            UserZoom_Accum, UserSpanHeight, FieldOfView};
}

void CameraControl::ApplyView(const View& view) {
    UserRotateX_Accum = view.UserRotateX_Accum;
    UserRotateY_Accum = view.UserRotateY_Accum;
    UserZoom_Accum = view.UserZoom_Accum;
    UserSpanHeight = view.UserSpanHeight;
    SetCamera(view.DistFromTarget, view.OrbiterHeight, false, view.FieldOfView);
}

void CameraControl::PushCamera() {
    pushedViews_.push_back(CurrentView());
}

void CameraControl::PopCamera() {
    if (pushedViews_.empty()) {
        engine::Log::Error("CameraControl.PopCamera : no view was pushed; the view is kept");
        return;
    }
    const View view = pushedViews_.back();
    pushedViews_.pop_back();
    if (!isInitDone) InitFirstOrbit();
    // A view SetCamera would refuse (one pushed before any preset holds
    // (1, 1, 1)) must not leave the offsets of one view on top of another.
    if (!HasRig()) return;
    if (!IsUsablePreset(view.DistFromTarget, view.OrbiterHeight, view.FieldOfView)) {
        engine::Log::Error("CameraControl.PopCamera : the pushed view cannot frame her; the view is kept");
        return;
    }
    ApplyView(view);
}

// ---- views saved with a look ------------------------------------------------------

namespace {

// How far a saved view is from the plain preset set it is fitted on: the
// turn, the tilt, the pan and the pinch, each against its own range.
struct Fit {
    CameraControl::View view;
    float offset = 0.0f;
};

}  // namespace

CameraControl* CameraControl::OnMainCamera() {
    engine::Camera* main = engine::Camera::Main();
    if (!main) return nullptr;
    for (CameraControl* control : LiveControls())
        if (control->camera() == main && control->gameObject().activeInHierarchy()) return control;
    return nullptr;
}

std::optional<CameraControl::Pose> CameraControl::ViewToSave() {
    engine::Camera* main = engine::Camera::Main();
    if (!main) return std::nullopt;
    CameraControl* control = OnMainCamera();
    if (control && !control->pushedViews_.empty() && control->HasRig()) {
        // Placed there and back within the frame: nothing is drawn between.
        const View shown = control->CurrentView();
        const Pose kept{main->transform().position(), main->transform().rotation()};
        control->ApplyView(control->pushedViews_.front());
        const Pose pose{main->transform().position(), main->transform().rotation()};
        control->ApplyView(shown);
        // The view shown may hold a drag the state rebuilds to within rounding; it stays exact.
        main->transform().SetPosition(kept.position);
        main->transform().SetRotation(kept.rotation);
        return pose;
    }
    return Pose{main->transform().position(), main->transform().rotation()};
}

bool CameraControl::ApplySavedView(glm::vec3 position, glm::quat rotation) {
    const float length = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
    if (!IsFinite(position) || !std::isfinite(length) || length < 1e-4f) {
        engine::Log::Error(
            fmt::format("CameraControl : the saved camera pose (position ({}, {}, {}), rotation ({}, {}, {}, "
                        "{})) is not a "
                        "view; the camera stays",
                        position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w));
        return false;
    }
    rotation = rotation / length;
    if (CameraControl* control = OnMainCamera()) return control->ShowSavedView(position, rotation);
    engine::Camera* main = engine::Camera::Main();
    if (!main) return false;
    main->transform().SetPosition(position);
    main->transform().SetRotation(rotation);
    return true;
}

bool CameraControl::ShowSavedView(glm::vec3 position, glm::quat rotation) {
    if (!isInitDone) InitFirstOrbit();
    if (!HasRig()) return false;
    const glm::vec3 forward = glm::normalize(rotation * glm::vec3(0.0f, 0.0f, 1.0f));
    const float across = forward.x * forward.x + forward.z * forward.z;
    // The pivot: the point of the orbit axis nearest the line of sight.
    const float along = across > 1e-6f ? -(position.x * forward.x + position.z * forward.z) / across : -1.0f;
    if (!IsFinite(forward) || !std::isfinite(along) || along < kMinPresetDistance) {
        engine::Log::Error(
            fmt::format("CameraControl : the saved view from ({}, {}, {}) does not look at the orbit axis; "
                        "the camera stays",
                        position.x, position.y, position.z));
        return false;
    }
    const float pivotHeight = position.y + along * forward.y;

    std::optional<Fit> best;
    savedViewPreset_ = -1;
    const auto& presets = StyleDB::CameraSettings();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        for (MenuSet menu : {MenuSet::Shown, MenuSet::Hidden}) {
            const PresetSet set = SetOf(presets[i], menu);
            const float baseDistance = glm::length(set.distFromTarget);
            if (!IsUsablePreset(set.distFromTarget, set.orbiterHeight, set.fieldOfView)) continue;
            const glm::vec3 baseForward = set.distFromTarget / baseDistance;
            Fit fit;
            fit.view = {set.distFromTarget, set.orbiterHeight, 0.0f, 0.0f, -1.0f, 0.0f, set.fieldOfView};
            fit.view.UserRotateX_Accum = Wrapped(Azimuth(forward) - Azimuth(baseForward));
            // A positive pitch raises the camera: she is seen more from above.
            fit.view.UserRotateY_Accum = Elevation(baseForward) - Elevation(forward);
            fit.view.UserSpanHeight = pivotHeight - set.orbiterHeight;
            if (std::abs(along - baseDistance) > 0.01f) fit.view.UserZoom_Accum = along;
            const float pitch = fit.view.UserRotateY_Accum, span = fit.view.UserSpanHeight;
            if (pitch < RotateDownLimit - 0.01f || pitch > RotateUpLimit + 0.01f) continue;
            if (span < minPanValue - 0.01f || span > maxPanValue + 0.01f) continue;
            if (fit.view.UserZoom_Accum != -1.0f && (along < zoomMin - 0.01f || along > zoomMax + 0.01f))
                continue;
            fit.view.UserRotateY_Accum = glm::clamp(pitch, RotateDownLimit, RotateUpLimit);
            fit.view.UserSpanHeight = glm::clamp(span, minPanValue, maxPanValue);
            fit.offset = std::abs(fit.view.UserRotateX_Accum) / 180.0f + std::abs(pitch) / RotateUpLimit +
                         std::abs(span) / maxPanValue +
                         (fit.view.UserZoom_Accum == -1.0f ? 0.0f : std::abs(along - baseDistance) / zoomMax);
            if (!best || fit.offset < best->offset - 1e-4f) {
                best = fit;
                savedViewPreset_ = presets[i].index;
            }
        }
    }
    if (!best) {
        // No preset holds it: the view stands on its own, within the pinch's reach.
        const float distance = glm::clamp(along, zoomMin, zoomMax);
        best = Fit{{distance * forward, pivotHeight, 0.0f, 0.0f, -1.0f, 0.0f, FieldOfView}, 0.0f};
        engine::Log::Warning(fmt::format(
            "CameraControl : the saved view stands on no preset; it is shown on its own, {} from its pivot",
            distance));
    }
    if (!pushedViews_.empty()) {
        // A framing is on (the makeup close-up): it stays, and the loaded
        // view is the one every framing goes back to in the end.
        pushedViews_.front() = best->view;
        return true;
    }
    ApplyView(best->view);
    return true;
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
        // The camera stays above the floor she stands on: a tilt that would
        // take it under stops where it comes within kFloorClearance of it.
        const glm::vec3 right = cam.right();
        const glm::vec3 from = cam.position();
        const glm::quat turned = cam.rotation();
        auto heightAfter = [&](float angle) {
            cam.RotateAround(pivot, right, angle);
            const float y = cam.position().y;
            cam.SetPosition(from);
            cam.SetRotation(turned);
            return y;
        };
        if (heightAfter(a) < kFloorClearance && heightAfter(a) < from.y) {
            float lo = 0.0f, hi = 1.0f;
            for (int step = 0; step < 12; ++step) {
                const float mid = 0.5f * (lo + hi);
                (heightAfter(a * mid) < kFloorClearance ? hi : lo) = mid;
            }
            a *= lo;
        }
        UserRotateY_Accum += a;
        cam.RotateAround(pivot, right, a);
    }
}

void CameraControl::PanGesture_Updated(engine::GestureRecognizer& gesture) {
    if (!gesture.IsExecuting()) return;
    auto* pan = dynamic_cast<engine::PanGestureRecognizer*>(&gesture);
    if (!pan || !std::isfinite(pan->DeltaY())) return;
    // Pixels become units of height here: 100 pixels at speed 1.0 in a frame of 0.02 seconds ask
    // for 0.6. PerformPan does the clamping.
    PerformPan(pan->DeltaY() * 0.3f * OrbitYPanSpeed * engine::Time::deltaTime());
}

void CameraControl::PerformPan(float _deltaValue) {
    if (!std::isfinite(_deltaValue) || !HasRig()) return;
    float d = _deltaValue;
    // Cuts the step, not the sum, because the same d then moves the objects. At a span of 2.0 a
    // step of 1.0 becomes 0.5 and ends on maxPanValue, 2.5.
    if (d < 0.0f && UserSpanHeight + d < minPanValue) d = minPanValue - UserSpanHeight;
    if (d > 0.0f && UserSpanHeight + d > maxPanValue) d = maxPanValue - UserSpanHeight;
    UserSpanHeight += d;
    RaiseTargetAndRig(d);
}

void CameraControl::ScaleGesture_Updated(engine::GestureRecognizer& gesture) {
    if (!gesture.IsExecuting()) return;
    auto* scale = dynamic_cast<engine::ScaleGestureRecognizer*>(&gesture);
    if (!scale) return;
    // A step is at most one multiplier range long: a fast wheel spin (six
    // notches or more in a frame) or a fast pinch zooms by the most one step
    // may, rather than not at all.
    const float reported = scale->ScaleMultiplier();
    if (!std::isfinite(reported)) return;
    const float m = glm::clamp(reported, kMinScaleMultiplier, kMaxScaleMultiplier);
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
    // Writes the two transforms afresh on each frame and leaves the accumulators alone, so a later
    // SetCamera still has the user's offsets. The default values put the camera at (0, 4.5 + 5,
    // 6), looking at (0, 4.5, 0).
    engine::Transform& target = OrbitTarget->transform();
    engine::Transform& cam = mainCamera_->transform();
    target.SetPosition({0.0f, testOrbitTargetHeight, 0.0f});
    cam.SetPosition(target.position() - testOrbitPos);
    cam.LookAt(target.position(), kWorldUp);
}

std::unique_ptr<engine::Component> CameraControl::Clone() const {
    // Offsets, backup and recognisers start at their defaults. The rig goes over as a path and not
    // as a reference, so the copy looks it up for itself in InitFirstOrbit.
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
    // Runs on whatever values the component holds: a key that is absent or of the wrong kind
    // leaves its setting as it was.
    ReadSetting(data, "CameraControl", "OrbitYPanSpeed", OrbitYPanSpeed);
    ReadSetting(data, "CameraControl", "zoomScaleFactor", zoomScaleFactor);
    ReadSetting(data, "CameraControl", "bChange", bChange);
    ReadSetting(data, "CameraControl", "testOrbitTargetHeight", testOrbitTargetHeight);
    ReadSetting(data, "CameraControl", "testOrbitPos", testOrbitPos);
    // An object path in the room: the prefab is made before it knows the scene.
    if (auto it = data.find("Orbiter"); it != data.end() && it->is_string())
        orbiterPath_ = it->get<std::string>();
}
