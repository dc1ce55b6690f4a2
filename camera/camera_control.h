// CameraControl: the orbit camera around the character. It sits on the
// character object and moves the scene's main camera around an invisible
// orbit target ("cameraOrbitTarget") on the vertical axis: a one-finger drag
// orbits (free yaw, pitch within +-20 degrees), a two- or three-finger drag
// slides the view up and down, a two-finger pinch moves the camera nearer or
// farther (4.8 to 18 units). A camera preset (SetCamera) gives the base view
// and its lens; the user's offsets stay on top of it until a preset clears
// them. The framings that take the camera for a while (the makeup close-up,
// camera mode, the slot preview) nest: each pushes the view it replaces
// (PushCamera) and pops it when it ends (PopCamera), so one framing cannot
// overwrite the view another will go back to. A view saved with a look
// (ApplySavedView) becomes the orbit's own state again: pivot, distance,
// offsets, on the preset it was taken from when one fits.
//
// The main camera must be a child of a rig object (`Orbiter`, which a scene
// file may name by object path: {"type": "CameraControl", "Orbiter":
// "Camera Rig"}); the pan moves the rig with the target. What the presets are and when they change is
// ModelHandler's and GameContext's.
//
// World: y up, left-handed; a positive angle about the up axis turns
// clockwise seen from above. Screen deltas: pixels, y up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

struct CameraDB;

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
    // How far above the room's floor (world y 0) a tilt leaves the camera:
    // under it the floor, drawn one-sided, would vanish from under her feet.
    static constexpr float kFloorClearance = 0.3f;
    // The range of one pinch update's multiplier; one beyond it counts as its end.
    static constexpr float kMinScaleMultiplier = -1.0f;
    static constexpr float kMaxScaleMultiplier = 3.0f;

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
    float FieldOfView = 0.0f;        // the preset's lens, degrees; 0: the scene camera's own

    // The whole camera state, as a framing pushes it.
    struct View {
        glm::vec3 DistFromTarget{1.0f, 1.0f, 1.0f};
        float OrbiterHeight = 0.0f;
        float UserRotateX_Accum = 0.0f;
        float UserRotateY_Accum = 0.0f;
        float UserZoom_Accum = -1.0f;
        float UserSpanHeight = 0.0f;
        float FieldOfView = 0.0f;
    };

    // One set of a preset row: where the camera stands from the pivot, the
    // pivot's height and the lens.
    struct PresetSet {
        glm::vec3 distFromTarget{0.0f};
        float orbiterHeight = 0.0f;
        float fieldOfView = 0.0f;
    };
    enum class MenuSet { Shown, Hidden };  // set 1, set 2
    static PresetSet SetOf(const CameraDB& row, MenuSet set);
    // A lens a preset may give: 0 (the scene camera's own) or within these.
    static constexpr float kMinFieldOfView = 10.0f;
    static constexpr float kMaxFieldOfView = 90.0f;
    // The set keeps her within reach of the pinch and with a lens the camera takes.
    static bool IsWithinLimits(const PresetSet& set);

    // Places the camera for one set of a preset: the target at
    // (0, _orbiterHeight, 0), the camera at the target minus _distFromTarget,
    // then the user's offsets (cleared first when _resetUserSetting). A
    // distance or height that cannot frame her (not finite, nearer than
    // kMinPresetDistance, out past the camera's far plane) is logged and the
    // view is kept.
    // `_fieldOfView` is the preset's lens; 0 gives the scene camera's own.
    void SetCamera(glm::vec3 _distFromTarget, float _orbiterHeight, bool _resetUserSetting,
                   float _fieldOfView = 0.0f);
    // The same with the distance as a preset row holds it (pos_x, pos_y, pos_z).
    void SetCamera(float x, float y, float z, float _orbiterHeight, bool _resetUserSetting,
                   float _fieldOfView = 0.0f) {
        SetCamera(glm::vec3(x, y, z), _orbiterHeight, _resetUserSetting, _fieldOfView);
    }
    void SetCamera(const PresetSet& set, bool _resetUserSetting) {
        SetCamera(set.distFromTarget, set.orbiterHeight, _resetUserSetting, set.fieldOfView);
    }

    // A framing begins: the view it replaces is kept on top of the others.
    void PushCamera();
    // The framing ends: the view it kept comes back exactly. With none kept
    // (a pop without its push) it logs and the view stays.
    void PopCamera();
    std::size_t PushedViewCount() const { return pushedViews_.size(); }
    View CurrentView() const;

    // A view saved with a look (the main camera's world position and
    // rotation) put back: on the character's camera as its own orbit state,
    // or on the main camera when there is no character. A pose that is not
    // finite or whose rotation has no length is logged and never applied.
    // True when the view was applied.
    static bool ApplySavedView(glm::vec3 position, glm::quat rotation);
    // The same on this camera: the pivot is where the view meets the orbit
    // axis; the preset set of the catalogue that holds the view within the
    // gesture limits with the least offset becomes its base (SavedViewPreset
    // tells which), and with none the view is its own base, its distance
    // brought within the pinch limits.
    bool ShowSavedView(glm::vec3 position, glm::quat rotation);
    // Where the main camera stands, and how it is turned.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // The pose a look is saved with: that of the view every framing goes
    // back to (the play screen's, not the makeup close-up's); the main
    // camera's own when no character's camera is on it; nothing without a
    // main camera.
    static std::optional<Pose> ViewToSave();
    // The preset row whose set the last saved view stands on; -1 when it
    // stands on its own (or none was shown).
    int32_t SavedViewPreset() const { return savedViewPreset_; }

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

    ~CameraControl() override;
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
    bool IsUsablePreset(glm::vec3 distFromTarget, float orbiterHeight, float fieldOfView) const;

    engine::Ref<engine::Camera> mainCamera_;
    std::string orbiterPath_;  // the scene's rig by object path; empty: the camera's parent
    bool rigMissingLogged_ = false;
    // How far the rig stands above where it stood before any pan: a preset
    // puts the rig back before it applies UserSpanHeight again, so the rig
    // does not climb with every preset.
    float rigRaised_ = 0.0f;
    float sceneFieldOfView_ = 0.0f;  // the lens the scene gave the camera
    std::vector<View> pushedViews_;
    int32_t savedViewPreset_ = -1;
    void ApplyView(const View& view);
    // The live control on the main camera, or nullptr.
    static CameraControl* OnMainCamera();
};
