// ModelHandler: turns catalogue items into what the user sees on the
// character. It attaches item models under the right bones, hides the body
// parts a garment replaces, hands texture and colour items to the
// ColorChanger on the same object, poses the face, plays the pose animation
// with every attached part in step, places backgrounds, follows the linked
// items of the catalogue and restores defaults. It keeps the object attached
// for each equip slot. The look record (a LookStore handed in by the
// controller) says what should be worn; it is written here only by the
// defaults and the hair palette reset. After each change of the record the
// controller asks ReconcileLook, which makes the attached models match the
// record as the display mode shows it (look_rules::Shown): the makeup
// close-up's short hair and the hair a hood hides are worked out there, so
// leaving a mode never brings back anything the record no longer holds.
//
// The handler sits on the character object made from "Character/Girl 01";
// its rig references, the body's animator controller and the two lower-body
// textures are settings of that prefab.
//
// The framing lives here too (model_handler_view.cpp): the camera presets
// with the set the menu selects, the screenshot framing, the makeup
// close-up and the look-at switch. They drive the CameraControl on the same
// object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/camera_db.h"
#include "character/equip_position.h"
#include "character/look_rules.h"
#include "character/look_store.h"
#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

struct ItemDB;
struct ExpressionDB;
struct PaletteDB;
class ColorChanger;
class CameraControl;

namespace engine {
class Texture;
class RuntimeAnimatorController;
class LookAtSolver;
class SpringBoneCollider;
}  // namespace engine

class ModelHandler : public engine::Component {
public:
    using ObjectRef = engine::Ref<engine::GameObject>;
    // Answers the look record in use, or nullptr when there is none.
    using LookStoreSource = std::function<LookStore*()>;

    ModelHandler();
    ~ModelHandler() override;

    // ---- the body rig, bound from the prefab by object path ----
    ObjectRef baseBody;
    ObjectRef upperBody;
    ObjectRef lowerBody;
    ObjectRef hairTarget;
    ObjectRef shoeTarget;
    ObjectRef leftHand, rightHand;
    // The model object attached for each slot, indexed by EquipPosition value.
    std::array<ObjectRef, kEquipSlotCount> currentItem;
    std::string currentAnimName = "Run_Inplace_femaleStandard01";
    ObjectRef background_loc;
    std::shared_ptr<engine::Texture> baseLowerUnderwear;
    std::shared_ptr<engine::Texture> baseLowerUnderwearNaked;
    std::shared_ptr<engine::Texture> currentLowerUnderwear;
    std::vector<engine::Ref<engine::SpringBoneCollider>> CollidersForPhysics;
    ObjectRef baseHead;
    ObjectRef eye;
    ObjectRef eyeBrow;
    ObjectRef eyeLid;
    ObjectRef basePupil;
    engine::Ref<engine::LookAtSolver> lookAtHead;
    engine::Ref<engine::LookAtSolver> lookAtOuterNeck;
    float ModelOffsetY_Animation = 0.0f;
    float ModelOffsetY_CameraMode = 0.0f;
    bool isSittingMotion = false;
    bool isChairMotion = false;  // the chair pose: she sits on the room's "Seat"
    bool prevMenuHide = false;
    CameraDB curSelectedCameraPreset;
    int32_t curSelectedIndexCameraPreset = 0;
    bool isHideMainMenu = false;
    ObjectRef myNeckObject;
    bool bOnLookAtCamera = false;
    float shoesAngle = 0.0f;
    float headScale = 1.0f;

    // The look record the handler reads (and SetDefaultItem writes).
    void SetLookStore(LookStoreSource source) { lookStore_ = std::move(source); }
    LookStore* Look() const { return lookStore_ ? lookStore_() : nullptr; }

    // ---- slots ----
    engine::GameObject* currentHair() const { return GetCurrentItem(EquipPosition::Hair); }
    engine::GameObject* currentHat() const { return GetCurrentItem(EquipPosition::Hat); }
    engine::GameObject* currentShoe() const { return GetCurrentItem(EquipPosition::Shoe); }
    engine::GameObject* currentUpperCloth() const { return GetCurrentItem(EquipPosition::UpperCloth); }
    engine::GameObject* currentMiddleCloth() const { return GetCurrentItem(EquipPosition::MiddleCloth); }
    engine::GameObject* currentLowerCloth() const { return GetCurrentItem(EquipPosition::LowerCloth); }
    // Any position 0 to 39; nothing for None, Count and the rest.
    engine::GameObject* GetCurrentItem(EquipPosition pos) const;
    void SetCurrentItem(EquipPosition pos, engine::GameObject* object);

    // ---- assembly ----
    void AttachItem(int32_t itemID, const std::string& itemType);
    // The colours are accepted and not used: they come from the catalogue and the palettes.
    void AttachItem(int32_t itemID, const std::string& itemType, engine::Color color1, engine::Color color2);
    // Takes the item, and the items it links, off the model; the record is the caller's.
    void RemoveItem(int32_t itemID, const std::string& itemType);
    void RemoveAll();
    void SetDefaultItem(EquipPosition pos);
    void SetDefaultItem();
    // The slots with a default item: picking the worn one again keeps it on.
    static bool bHasDefaultItemCategory(const std::string& itemType);
    // Makes the character show the look record in the current display mode:
    // what is missing is attached, what is extra comes off, what matches
    // stays, and the slots the look hides are hidden.
    void ReconcileLook();
    // The display mode the framing puts her in: the makeup close-up while
    // makeup is chosen and the menu is shown, otherwise dressed as the record says.
    look_rules::Display CurrentDisplay() const;
    std::string LoadItemPath(const ItemDB& itemDB) const;
    void ApplyTextureItem(const ItemDB& itemDB);
    void AttachModelItem(const ItemDB& itemDB);

    // ---- pose animation ----
    void SetAnimation(const std::string& stateName);
    void SetAnimatorTime(engine::GameObject* target, float time);
    void SyncAnimationAll();
    void SyncAnimationTime(engine::GameObject* target);
    // A worn part's pose shapes (blend shapes named after a pose clip or
    // state, which lift its cloth off her where skinning alone sinks it)
    // weighted as its animator weights those clips now; the others at 0.
    void ApplyPoseShapes(engine::GameObject* target);
    void SyncShoesAngleAll();

    // ---- face ----
    void SetFacialExpressionValue(const ExpressionDB& expression);
    void SetBlendShapeWeight(engine::GameObject* target, int index, float value);
    void SetDefaultExpression(engine::GameObject* target);

    // ---- head, neck and the palette colours ----
    void SetHeadScale(float scale);
    void CheckMyNeck(engine::GameObject* target);
    void FindNeck(engine::GameObject* parent);
    void SetHairShader(const std::string& name, engine::Color color);
    void SetEyebrowColor(engine::Color color);

    // ---- framing (model_handler_view.cpp) ----
    // Applies preset `index` with set 2 while the menu is hidden, set 1 otherwise.
    // A number no preset row has is logged and changes nothing.
    void SetCameraPreset(int32_t index, bool resetUserSetting);
    // The user's choice: remembered, and applied with the user's offsets cleared.
    void SetCameraPreset(int32_t index);
    void SetMenuHide(bool hidden);
    void SetScreenShotMode();
    void RestoreScreenShotMode();
    void SetMakeUpMode();
    void RestoreMakeUpMode();
    void ToggleLookAtCamera(bool on);
    bool GetLookAtCameraState() const;
    // The orbit camera beside this handler (nullptr when there is none).
    CameraControl* cameraControl() const;

    // The ColorChanger beside this handler (nullptr when there is none).
    ColorChanger* colorChanger() const;
    // The controller every part plays: the body's.
    std::shared_ptr<const engine::RuntimeAnimatorController> bodyController() const;

    void Awake() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;

    // The room's stool ("Seat" in the background model) under her seat in
    // the chair pose, at the height her body stands at now; hidden in any
    // other pose.
    void PlaceSeat();
    // Her seat on a chair sits this far under her hip joints (8.5 cm of her,
    // in world units).
    static constexpr float kSeatBelowHipJoints = 0.48f;
    // The stool's centre stands this far in front of the hip joints, under
    // the backs of the thighs (world units).
    static constexpr float kSeatForward = 0.2f;

private:
    void PlaceBodyHeight();
    void ApplyHairPalette();
    void ApplyBrowPalette();
    // Hides or shows the model attached in the slot of `linkedType` (a -2 link).
    void ShowLinkedSlot(const std::string& linkedType, bool shown);
    void PlaceAttachedModel(engine::GameObject& object, EquipPosition slot, const ItemDB& itemDB);
    void SetUpSpringBones(engine::GameObject& object);

    LookStoreSource lookStore_;
    // What AttachItem last put on each slot (the user's pick, a linked item
    // or a stand-in), empty once RemoveItem took it off: the other side of
    // ReconcileLook's comparison. It mirrors the model, not the look.
    std::array<ItemState, kEquipSlotCount> shownItems_{};
    bool makeUpModeOn_ = false;  // between SetMakeUpMode and RestoreMakeUpMode
    int linkDepth_ = 0;          // AttachItem's recursion into linked items
    std::string animatorControllerPath_;
    std::string lowerUnderwearPath_, lowerUnderwearNakedPath_;
};
