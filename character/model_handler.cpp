// ModelHandler: lifecycle and slots, AttachItem and its steps, RemoveItem
// and the defaults, and the reconcile of the model with the look record.
// Pose animation, the face, the head and the palette colours are in
// model_handler_pose.cpp.
//
// [SECTIONS]
//   lifecycle and slots
//   AttachItem and its steps
//   RemoveItem and defaults
//   reconciling the model with the look
#include "character/model_handler.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/item_folders.h"
#include "character/look_rules.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/animation/look_at.h"
#include "engine/animation/spring_bone.h"
#include "engine/animation/spring_bone_collider.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"

using engine::GameObject;

namespace {

constexpr const char* kBackgroundLocation = "BG_Loc";
// Linked items chain (a top brings its collar); a catalogue whose links
// loop is cut here instead of recursing for ever.
constexpr int kMaxLinkDepth = 8;

bool HasTexName(const std::string& texName) {
    return !texName.empty() && texName != "null";
}

int SlotIndex(EquipPosition pos) {
    return static_cast<int>(pos);
}

bool IsSlotIndex(int index) {
    return index >= 0 && index < kEquipSlotCount;
}

// The first row of `rows` (nothing before the catalogue is loaded) whose index is `index`.
template <typename Row>
const Row* RowWithIndex(const std::vector<Row>* rows, int32_t index) {
    if (!rows) return nullptr;
    for (const Row& row : *rows)
        if (row.index == index) return &row;
    return nullptr;
}

std::string ReadPath(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// lifecycle and slots

ModelHandler::ModelHandler() = default;
ModelHandler::~ModelHandler() = default;

void ModelHandler::Deserialize(const nlohmann::json& data, engine::SceneReader& reader) {
    struct Binding {
        const char* key;
        ObjectRef* field;
    };
    const Binding bindings[] = {
        {"baseBody", &baseBody},     {"upperBody", &upperBody},   {"lowerBody", &lowerBody},
        {"hairTarget", &hairTarget}, {"shoeTarget", &shoeTarget}, {"leftHand", &leftHand},
        {"rightHand", &rightHand},   {"baseHead", &baseHead},     {"eye", &eye},
        {"eyeBrow", &eyeBrow},       {"eyeLid", &eyeLid},         {"basePupil", &basePupil},
    };
    for (const auto& binding : bindings)
        if (auto it = data.find(binding.key); it != data.end()) reader.Bind(*binding.field, *it);
    if (auto it = data.find("lookAtHead"); it != data.end()) reader.Bind(lookAtHead, *it);
    if (auto it = data.find("lookAtOuterNeck"); it != data.end()) reader.Bind(lookAtOuterNeck, *it);
    if (auto it = data.find("CollidersForPhysics"); it != data.end())
        reader.BindList(CollidersForPhysics, *it);
    // Assets by resource path, loaded when the handler wakes.
    animatorControllerPath_ = ReadPath(data, "animatorController");
    lowerUnderwearPath_ = ReadPath(data, "baseLowerUnderwear");
    lowerUnderwearNakedPath_ = ReadPath(data, "baseLowerUnderwearNaked");
}

// NOTE: the scene-start work happens on waking, not at the first frame: the
// controller dresses the new character in the frame that makes it, and the
// lower-body texture chosen by a skirt must not be reset afterwards.
void ModelHandler::Awake() {
    background_loc = engine::World::Get().Find(kBackgroundLocation);
    if (!background_loc) engine::Log::Error("can't find background location!");

    if (!lowerUnderwearPath_.empty()) {
        baseLowerUnderwear = engine::Resources::Load<engine::Texture>(lowerUnderwearPath_);
        if (!baseLowerUnderwear)
            engine::Log::Error(fmt::format("lower-body texture {} is missing", lowerUnderwearPath_));
    }
    // Without its own setting, the body's lower half keeps the texture it was made with.
    if (!baseLowerUnderwear) {
        if (auto* material = ColorChanger::MainMaterial(lowerBody.get()))
            baseLowerUnderwear = material->GetTexture("_Diffuse");
    }
    if (!lowerUnderwearNakedPath_.empty()) {
        baseLowerUnderwearNaked = engine::Resources::Load<engine::Texture>(lowerUnderwearNakedPath_);
        if (!baseLowerUnderwearNaked)
            engine::Log::Error(fmt::format("lower-body texture {} is missing", lowerUnderwearNakedPath_));
    }
    currentLowerUnderwear = baseLowerUnderwear;

    auto* animator = baseBody ? baseBody->GetComponent<engine::Animator>() : nullptr;
    if (!animator) {
        engine::Log::Error("ModelHandler : the body has no animator");
    } else if (!animatorControllerPath_.empty()) {
        auto asset = engine::Resources::Load<engine::AnimatorController>(animatorControllerPath_);
        if (asset) {
            animator->MakeController(asset);
        } else {
            engine::Log::Error(fmt::format("animator controller {} is missing", animatorControllerPath_));
        }
    }
}

void ModelHandler::OnDestroy() {
    // The handler goes with its character: every worn slot comes off.
    RemoveAll();
}

GameObject* ModelHandler::GetCurrentItem(EquipPosition pos) const {
    const int index = SlotIndex(pos);
    return IsSlotIndex(index) ? currentItem[static_cast<std::size_t>(index)].get() : nullptr;
}

void ModelHandler::SetCurrentItem(EquipPosition pos, GameObject* object) {
    const int index = SlotIndex(pos);
    if (IsSlotIndex(index)) currentItem[static_cast<std::size_t>(index)] = object;
}

ColorChanger* ModelHandler::colorChanger() const {
    return gameObject().GetComponent<ColorChanger>();
}

std::shared_ptr<const engine::RuntimeAnimatorController> ModelHandler::bodyController() const {
    auto* animator = baseBody ? baseBody->GetComponent<engine::Animator>() : nullptr;
    return animator ? animator->runtimeAnimatorController() : nullptr;
}

// ---------------------------------------------------------------------------
// AttachItem and its steps

std::string ModelHandler::LoadItemPath(const ItemDB& itemDB) const {
    if (auto folder = ItemFolder(itemDB.type)) return "Item/" + std::string(*folder);
    engine::Log::Error("ItemType Path is not defined : " + itemDB.type);
    return "Item/";
}

void ModelHandler::AttachItem(int32_t itemID, const std::string& itemType, engine::Color, engine::Color) {
    AttachItem(itemID, itemType);
}

void ModelHandler::AttachItem(int32_t itemID, const std::string& itemType) {
    // Noted before anything can fail: an item that cannot be put on (no row,
    // no model) is not tried, and logged, again by every reconcile.
    if (const int slot = SlotIndex(ItemTypeToPos(itemType)); IsSlotIndex(slot))
        shownItems_[static_cast<std::size_t>(slot)] = ItemState(itemID, itemType);
    // 1. The row; "facial" and "eyeball" have none (their tables are their own).
    const ItemDB* row = StyleDB::GetItemDB(itemID, itemType);
    const bool isFacial = itemType == "facial";
    const bool isEyeball = itemType == "eyeball";
    if (!row && !isFacial && !isEyeball) {
        // Every later step needs the row: the model stays as it was, the record as the caller made it.
        engine::Log::Error(fmt::format("Attach item failed with id :{} type : {}", itemID, itemType));
        return;
    }
    const bool isTexture = StyleDB::IsTextureType(itemType);
    const bool isColor = StyleDB::IsColorType(itemType);
    ColorChanger* colors = colorChanger();

    // 2. Textures, and the skirt that needs the bare lower body.
    if (isTexture) {
        ApplyTextureItem(*row);
    } else if (itemType == "skirts" && HasTexName(row->tex_name)) {
        currentLowerUnderwear = baseLowerUnderwearNaked;
        if (colors) colors->ApplyTexture(EquipPosition::LowerCloth, currentLowerUnderwear);
    }

    // 3. Colours.
    if (isColor) {
        if (auto color = ParseHtmlString(row->color)) {
            if (colors) colors->ApplyColor(ItemTypeToPos(row->type), *color);
        } else {
            engine::Log::Error("Color Parsing Error : " + row->color);
        }
    }

    // 4. By type.
    if (isFacial) {
        const ExpressionDB* found = RowWithIndex(StyleDB::Expressions(), itemID);
        if (found) {
            SetFacialExpressionValue(*found);
        } else {
            engine::Log::Error(fmt::format("Attach item failed with id :{} type : {}", itemID, itemType));
        }
        return;  // no link and no palette for an expression
    }
    if (itemType == "animation") {
        ModelOffsetY_Animation = row->offset_y;
        isSittingMotion = row->index == 5 || row->index == 6;
        isChairMotion = row->index == 5;
        PlaceBodyHeight();
        SetAnimation(row->prefab_name);
    } else if (isEyeball) {
        const EyeballDB* found = RowWithIndex(StyleDB::Eyeballs(), itemID);
        if (!found) {
            engine::Log::Error(fmt::format("Attach item failed with id :{} type : {}", itemID, itemType));
        } else if (colors) {
            colors->ApplyEyeSight(found->tiling_x, found->tiling_y, found->offset_x, found->offset_y);
        }
    } else if (!isColor && !isTexture) {
        AttachModelItem(*row);
    }

    // 5. The linked item goes on the model only; the record keeps the user's pick.
    if (row) {
        if (row->add_index_1 >= 0) {
            if (linkDepth_ >= kMaxLinkDepth) {
                engine::Log::Error(fmt::format("AttachItem : the links of {} {} go deeper than {}; cut here",
                                               itemType, itemID, kMaxLinkDepth));
            } else {
                ++linkDepth_;
                AttachItem(row->add_index_1, row->add_type_1);
                --linkDepth_;
            }
        } else if (row->add_index_1 == -2 && !isTexture) {
            ShowLinkedSlot(row->add_type_1, false);
        }
    }

    // 6. and 7. Hair and eyebrows take their palette colours.
    if (itemType == "hair") ApplyHairPalette();
    if (itemType == "eyebrow") ApplyBrowPalette();
}

void ModelHandler::ShowLinkedSlot(const std::string& linkedType, bool shown) {
    GameObject* object = GetCurrentItem(ItemTypeToPos(linkedType));
    if (!object) return;
    object->SetActive(shown);
    if (shown) SyncAnimationTime(object);
}

void ModelHandler::ApplyTextureItem(const ItemDB& itemDB) {
    // A missing asset hands on nothing, which changes nothing.
    auto texture = engine::Resources::Load<engine::Texture>(LoadItemPath(itemDB) + itemDB.tex_name);
    if (auto* colors = colorChanger()) colors->ApplyTexture(ItemTypeToPos(itemDB.type), texture);
}

void ModelHandler::AttachModelItem(const ItemDB& itemDB) {
    const std::string path = LoadItemPath(itemDB) + itemDB.prefab_name;
    engine::Log::Debug("Load Resource with path : " + path);
    const EquipPosition slot = ItemTypeToPos(itemDB.type);
    if (slot == EquipPosition::None) {
        // A model without a slot could never be taken off again.
        engine::Log::Error(
            fmt::format("Attach item failed with id :{} type : {}", itemDB.index, itemDB.type));
        return;
    }
    // NOTE: a slot holds one model. Callers take the old one off first; one
    // left behind is replaced rather than left on the character untracked.
    if (GameObject* previous = GetCurrentItem(slot)) GameObject::Destroy(previous);
    SetCurrentItem(slot, nullptr);

    auto model = engine::Resources::Load<engine::ModelAsset>(path);
    if (!model) {
        engine::Log::Error("Resource with path : " + path + "is null");
        engine::Log::Error(
            fmt::format("Attach item failed with id :{} type : {}", itemDB.index, itemDB.type));
        return;
    }
    GameObject* object = model->Instantiate(nullptr);
    SetCurrentItem(slot, object);
    PlaceAttachedModel(*object, slot, itemDB);
    SyncAnimationTime(object);

    // The skin colour reaches the new garment's copy of the body skin.
    if (LookStore* look = Look(); look && look->IsEquipedPos(EquipPosition::Skin)) {
        if (const ItemState* skin = look->GetItemState(EquipPosition::Skin))
            AttachItem(skin->equipItemID, skin->equipItemType);
    }
}

void ModelHandler::PlaceAttachedModel(GameObject& object, EquipPosition slot, const ItemDB& itemDB) {
    auto parentTo = [&](GameObject* parent, bool resetScale) {
        // A rig part the prefab lacks (logged when it was bound) leaves the item on the body root.
        if (!parent) parent = baseBody.get();
        object.SetParent(parent, engine::KeepWorld::Yes);
        if (resetScale) object.transform().SetLocalScale(glm::vec3(1.0f));
    };
    switch (slot) {
        case EquipPosition::Hair:
        case EquipPosition::Hat:
            parentTo(hairTarget.get(), true);
            break;
        case EquipPosition::UpperCloth: {
            parentTo(baseBody.get(), false);
            if (upperBody) upperBody->SetActive(false);
            myNeckObject = nullptr;
            FindNeck(&object);
            // NOTE: a top without a "Head" leaves the outer-neck solver without
            // a head bone (it then turns nothing) and the head scale on the
            // body's own head only.
            if (!myNeckObject)
                engine::Log::Warning(
                    fmt::format("UpperCloth {} has no Head; its neck does not turn", itemDB.prefab_name));
            if (lookAtOuterNeck) lookAtOuterNeck->headBone = myNeckObject.get();
            if (LookStore* look = Look(); look && look->IsEquipedPos(EquipPosition::UnderWear)) {
                const ItemState* underwear = look->GetItemState(EquipPosition::UnderWear);
                if (const ItemDB* row =
                        underwear ? StyleDB::GetItemDB(underwear->equipItemID, underwear->equipItemType)
                                  : nullptr)
                    ApplyTextureItem(*row);
            }
            SetHeadScale(0.9f);
            break;
        }
        case EquipPosition::LowerCloth:
            parentTo(baseBody.get(), true);
            if (lowerBody) lowerBody->SetActive(false);
            if (auto* colors = colorChanger())
                colors->ApplyTexture(EquipPosition::LowerCloth, currentLowerUnderwear);
            break;
        case EquipPosition::Shoe:
            parentTo(shoeTarget.get(), true);
            shoesAngle = itemDB.offset_y;
            break;
        case EquipPosition::Glasses:
        case EquipPosition::Earring:
            parentTo(baseHead.get(), true);
            break;
        case EquipPosition::BraceletLeft:
            parentTo(leftHand.get(), true);
            break;
        case EquipPosition::BraceletRight:
            parentTo(rightHand.get(), true);
            break;
        case EquipPosition::Background:
            if (!background_loc) {
                engine::Log::Error("can't find background location!");
                background_loc = engine::World::Get().Find(kBackgroundLocation);
            }
            // Without a location the background stays where it was made, at the scene's root.
            if (background_loc) object.SetParent(background_loc.get(), engine::KeepWorld::Yes);
            PlaceSeat();
            break;
        default:
            parentTo(baseBody.get(), false);
            break;
    }
    SetUpSpringBones(object);
}

void ModelHandler::SetUpSpringBones(GameObject& object) {
    // Hair and hats, and garments with swinging parts (a skirt's chains),
    // move with the body's colliders and without wind. A model's own
    // colliders (the spheres a skirt keeps off the thighs) count while it is
    // worn; destroyed with the model, they leave the global list.
    auto managers = object.GetComponentsInChildren<engine::SpringBoneManager>(engine::IncludeInactive::Yes);
    if (managers.empty()) return;
    for (auto* springs : managers) springs->SetWindEnabled(false);
    for (auto& collider : CollidersForPhysics)
        if (collider) engine::SpringBoneManager::AddGlobalCollider(collider.get());
    for (auto* collider :
         object.GetComponentsInChildren<engine::SpringBoneCollider>(engine::IncludeInactive::Yes))
        engine::SpringBoneManager::AddGlobalCollider(collider);
}

// ---------------------------------------------------------------------------
// RemoveItem and defaults

void ModelHandler::RemoveItem(int32_t itemID, const std::string& itemType) {
    int32_t id = itemID;
    std::string type = itemType;
    // One pass per item: the item itself, then each linked item in turn.
    for (int pass = 0; pass <= kMaxLinkDepth; ++pass) {
        const EquipPosition slot = ItemTypeToPos(type);
        const bool isTexture = StyleDB::IsTextureType(type);
        // 1. The slot's model (a texture item has none: its texture stays until replaced).
        if (!isTexture) {
            if (GameObject* object = GetCurrentItem(slot)) GameObject::Destroy(object);
        }
        SetCurrentItem(slot, nullptr);
        if (IsSlotIndex(SlotIndex(slot)))
            shownItems_[static_cast<std::size_t>(SlotIndex(slot))] = ItemState();

        // 2. What the slot's model had changed on the body.
        if (slot == EquipPosition::UpperCloth) {
            if (upperBody) upperBody->SetActive(true);
            myNeckObject = nullptr;
            if (lookAtOuterNeck) lookAtOuterNeck->headBone = nullptr;
        } else if (slot == EquipPosition::Shoe) {
            shoesAngle = 0.0f;
            SyncShoesAngleAll();
        } else if (slot == EquipPosition::LowerCloth) {
            if (lowerBody) lowerBody->SetActive(true);
            if (auto* colors = colorChanger())
                colors->ApplyTexture(EquipPosition::LowerCloth, currentLowerUnderwear);
        }

        // 3. to 6. The row's link, or the skirt's lower-body texture.
        const ItemDB* row = StyleDB::GetItemDB(id, type);
        if (!row) return;
        if (row->add_index_1 >= 0) {
            id = row->add_index_1;
            type = row->add_type_1;
            continue;
        }
        if (row->add_index_1 == -2) {
            if (!isTexture) ShowLinkedSlot(row->add_type_1, true);
        } else if (type == "skirts" && HasTexName(row->tex_name)) {
            currentLowerUnderwear = baseLowerUnderwear;
            if (auto* colors = colorChanger())
                colors->ApplyTexture(EquipPosition::LowerCloth, baseLowerUnderwear);
        }
        return;
    }
    engine::Log::Error(fmt::format("RemoveItem : the links of {} {} go deeper than {}; cut here", itemType,
                                   itemID, kMaxLinkDepth));
}

void ModelHandler::RemoveAll() {
    LookStore* look = Look();
    if (!look) return;
    for (int i = 0; i < kEquipSlotCount; ++i) {
        const auto pos = static_cast<EquipPosition>(i);
        if (!look->IsEquipedPos(pos)) continue;
        if (const ItemState* state = look->GetItemState(pos))
            RemoveItem(state->equipItemID, state->equipItemType);
    }
}

void ModelHandler::SetDefaultItem(EquipPosition pos) {
    LookStore* look = Look();
    if (pos == EquipPosition::Hair && look) look->SetHairPaletteIndex(0);
    if (auto item = look_rules::DefaultItem(pos)) {
        if (look) look->SetEquipItem(item->equipItemID, item->equipItemType);
        AttachItem(item->equipItemID, item->equipItemType);
    }
}

void ModelHandler::SetDefaultItem() {
    for (int i = 0; i < kEquipSlotCount; ++i) SetDefaultItem(static_cast<EquipPosition>(i));
}

bool ModelHandler::bHasDefaultItemCategory(const std::string& itemType) {
    return look_rules::HasDefaultItem(itemType);
}

// ---------------------------------------------------------------------------
// reconciling the model with the look

look_rules::Display ModelHandler::CurrentDisplay() const {
    // With the menu hidden (the panel closed, camera mode, a photo or a slot
    // preview) she is framed whole, and shown with her own hair.
    return makeUpModeOn_ && !isHideMainMenu ? look_rules::Display::MakeUpCloseUp
                                            : look_rules::Display::Dressed;
}

void ModelHandler::ReconcileLook() {
    LookStore* store = Look();
    const SaveContext* look = store ? store->CurrentLook() : nullptr;
    if (!look) {
        engine::Log::Error("ReconcileLook : there is no look record to show");
        return;
    }
    const look_rules::ShownLook want =
        look_rules::Shown(*look, CurrentDisplay(),
                          [](int32_t id, const std::string& type) { return StyleDB::GetItemDB(id, type); });
    auto same = [](const ItemState& a, const ItemState& b) {
        return a.equipItemID == b.equipItemID && a.equipItemType == b.equipItemType;
    };
    // What is extra or different comes off first (with what it links), so
    // that a new item never lands on a slot still holding an old one.
    for (std::size_t i = 0; i < shownItems_.size(); ++i) {
        const ItemState shown = shownItems_[i];
        if (shown.equipItemID != -1 && !same(shown, want.items[i]))
            RemoveItem(shown.equipItemID, shown.equipItemType);
    }
    // Then what is missing goes on, in position order; an item's link may
    // fill a later slot on the way, which then matches.
    for (std::size_t i = 0; i < want.items.size(); ++i) {
        const ItemState& item = want.items[i];
        if (item.equipItemID != -1 && !same(shownItems_[i], item))
            AttachItem(item.equipItemID, item.equipItemType);
    }
    // Whatever put a model on or took one off, each slot ends hidden exactly
    // when the shown look hides it (the hood's hair, the close-up's hat).
    for (std::size_t i = 0; i < currentItem.size(); ++i) {
        GameObject* object = currentItem[i].get();
        if (!object) continue;
        const bool visible = !want.hidden[i];
        if (object->activeSelf() == visible) continue;
        object->SetActive(visible);
        if (visible) SyncAnimationTime(object);
    }
}
