// CameraControl: the orbit camera around the character. It sits on the
// character object and moves the scene's main camera around an invisible
// orbit target ("cameraOrbitTarget") on the vertical axis: a one-finger drag
// orbits (free yaw, pitch within +-20 degrees), a two- or three-finger drag
// slides the view up and down, a two-finger pinch moves the camera nearer or
// farther (4.8 to 18 units). A camera preset (SetCamera) gives the base view;
// the user's offsets stay on top of it until a preset clears them.
// BackupCamera / RestoreCamera keep one copy of the whole camera state.
//
// The main camera must be a child of a rig object (`Orbiter`, which a scene
// file may name by object path: {"type": "CameraControl", "Orbiter":
// "Camera Rig"}); the pan moves the rig with the target. What the presets are and when they change is
// ModelHandler's and GameContext's.
//
// World: y up, left-handed; a positive angle about the up axis turns
// clockwise seen from above. Screen deltas: pixels, y up.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Camera;
class GameObject;
class GestureRecognizer;
class PanGestureRecognizer;
class ScaleGestureRecognizer;
}  // namespace engine

class CameraControl : public engine::Component {
public:
    // ---- scene objects ---------------------------------------------------
    engine::Ref<engine::GameObject> Orbiter;      // the main camera's parent (the rig)
    engine::Ref<engine::GameObject> OrbitTarget;  // "cameraOrbitTarget"
    bool isInitDone = false;
    std::shared_ptr<engine::PanGestureRecognizer> DragGesture;     // one touch: orbit
    std::shared_ptr<engine::PanGestureRecognizer> PanGesture;      // two or three touches: vertical pan
    std::shared_ptr<engine::ScaleGestureRecognizer> ScaleGesture;  // two touches: pinch zoom

    // ---- settings (the scene may set them) --------------------------------
    float OrbitYPanSpeed = 1.0f;
    float zoomScaleFactor = 2.0f;
    bool bChange = false;  // tuning mode
    float testOrbitTargetHeight = 4.5f;
    glm::vec3 testOrbitPos{0.0f, -5.0f, -6.0f};

    // ---- fixed limits -----------------------------------------------------
    static constexpr float RotateUpLimit = 20.0f;
    static constexpr float RotateDownLimit = -20.0f;
    static constexpr float maxPanValue = 2.5f;
    static constexpr float minPanValue = -1.5f;
    static constexpr float zoomMin = 4.8f;
    static constexpr float zoomMax = 18.0f;

    // A preset nearer than this puts the camera inside her.
    static constexpr float kMinPresetDistance = 2.0f;
    // Where the orbit target is made at first initialisation.
    static constexpr glm::vec3 kFirstOrbitTargetPosition{0.0f, 4.5f, 0.0f};

    // ---- camera state ------------------------------------------------------
    glm::vec3 DistFromTarget{1.0f, 1.0f, 1.0f};
    float OrbiterHeight = 0.0f;
    float UserRotateX_Accum = 0.0f;  // yaw, degrees, unbounded
    float UserRotateY_Accum = 0.0f;  // pitch, degrees, within the rotate limits
    float UserZoom_Accum = -1.0f;    // pinched distance; -1: the preset distance stands
    float UserSpanHeight = 0.0f;     // vertical pan, within the pan limits

    glm::vec3 Backup_DistFromTarget{1.0f, 1.0f, 1.0f};
    float Backup_OrbiterHeight = 0.0f;
    float Backup_UserRotateX_Accum = 0.0f;
    float Backup_UserRotateY_Accum = 0.0f;
    float Backup_UserZoom_Accum = -1.0f;
    float Backup_UserSpanHeight = 0.0f;

    // Places the camera for one set of a preset: the target at
    // (0, _orbiterHeight, 0), the camera at the target minus _distFromTarget,
    // then the user's offsets (cleared first when _resetUserSetting). A
    // distance or height that cannot frame her (not finite, nearer than
    // kMinPresetDistance, out past the camera's far plane) is logged and the
    // view is kept.
    void SetCamera(glm::vec3 _distFromTarget, float _orbiterHeight, bool _resetUserSetting);
    // The same with the distance as a preset row holds it (pos_x, pos_y, pos_z).
    void SetCamera(float x, float y, float z, float _orbiterHeight, bool _resetUserSetting) {
        SetCamera(glm::vec3(x, y, z), _orbiterHeight, _resetUserSetting);
    }
    void BackupCamera();
    void RestoreCamera();

    // First initialisation: the rig, the orbit target. Runs once, at Start
    // or at the first SetCamera; without a main camera it logs and waits.
    void InitFirstOrbit();

    // The recognisers' callbacks; they act only on the executing state.
    void OneTouchDragGestureUpdated(engine::GestureRecognizer& gesture);
    void PanGesture_Updated(engine::GestureRecognizer& gesture);
    void ScaleGesture_Updated(engine::GestureRecognizer& gesture);
    // One vertical pan step, clamped to the pan limits.
    void PerformPan(float _deltaValue);

    // The camera it moves (the main camera found at initialisation), or nullptr.
    engine::Camera* camera() const;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
    // A copy has the settings; it finds its own camera and makes its own target.
    std::unique_ptr<engine::Component> Clone() const override;

private:
    // Moves the target and the rig up by `amount` along their own up axes.
    void RaiseTargetAndRig(float amount);
    // The camera and the target are there; one log line when they are gone.
    bool HasRig();
    // The preset can frame her from outside, inside the camera's far plane.
    bool IsUsablePreset(glm::vec3 distFromTarget, float orbiterHeight) const;

    engine::Ref<engine::Camera> mainCamera_;
    std::string orbiterPath_;  // the scene's rig by object path; empty: the camera's parent
    bool rigMissingLogged_ = false;
    // How far the rig stands above where it stood before any pan: a preset
    // puts the rig back before it applies UserSpanHeight again, so the rig
    // does not climb with every preset.
    float rigRaised_ = 0.0f;
};
