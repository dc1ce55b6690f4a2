// CharacterTest: the character made from the shipped prefab on stand-in
// models (character_models.h), in a content root of the test's own that also
// holds the shipped catalogue; a look record of its own; the errors logged;
// and a clean engine afterwards.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "character/character_components.h"
#include "character/color_changer.h"
#include "character/look_store.h"
#include "character/model_handler.h"
#include "character/save_context.h"
#include "character_models.h"
#include "engine/animation/animator.h"
#include "engine/core/time.h"
#include "engine/engine_state.h"
#include "engine/frame_loop.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/resources/resources.h"
#include "engine/scene/prefab.h"
#include "engine/scene/world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace character_test {

// A look record in memory, as the save data keeps one.
class RecordLook : public LookStore {
public:
    SaveContext record;

    const ItemState* GetItemState(EquipPosition pos) override { return record.GetItemState(pos); }
    bool IsEquipedPos(EquipPosition pos) const override {
        const ItemState* state = record.GetItemState(pos);
        return state && state->equipItemID != -1;
    }
    void SetEquipItem(int32_t itemID, const std::string& itemType) override {
        if (ItemState* state = record.GetItemState(ItemTypeToPos(itemType))) {
            state->equipItemID = itemID;
            state->equipItemType = itemType;
        }
    }
    int32_t HairPaletteIndex() const override { return record.hairPaletteIndex; }
    void SetHairPaletteIndex(int32_t index) override { record.hairPaletteIndex = index; }
    int32_t BrowPaletteIndex() const override { return record.browPaletteIndex; }
};

// The items the tests put on, by type and id, with what their models carry.
struct FixtureItem {
    const char* type;
    int id;
    ItemShape shape;
};
inline const std::vector<FixtureItem>& FixtureItems() {
    static const std::vector<FixtureItem> items = {
        {"hair", 34, {{"Mtl_Hair01"}, 0, true}},
        {"hair", 12, {{"Mtl_Hair01"}, 0, true}},
        {"hat", 8, {{"Mtl_Hat01"}, 0, true}},                    // hides the hair (-2)
        {"onepiece", 14, {{"Mtl_OnePiece01", "UpperBody"}, 5}},  // brings collar 3
        {"onepiece", 5, {{"Mtl_OnePiece01", "UpperBody"}, 5}},
        {"shirts", 3, {{"Mtl_Shirt01", "UpperBody"}, 5}},
        {"shirts", 1, {{"Mtl_Shirt01", "UpperBody"}, 3}},  // no "Head" in its skeleton
        {"neck_kara", 3, {{"Mtl_Collar01"}}},
        {"skirts", 158, {{"Mtl_Skirt01"}, 2}},  // tex_name "null"
        {"skirts", 156, {{"Mtl_Skirt01"}, 2}},  // needs the bare lower body
        {"socks", 300, {{"Mtl_Socks01", "Mtl_BaseLowerBody"}, 2}},
        {"shoes", 404, {{"Mtl_Shoes01"}, 2}},  // offset_y 0.5
        {"shoes", 401, {{"Mtl_Shoes01"}, 2}},  // offset_y 0.2
        {"hat", 1, {{"Mtl_Hat01"}}},
        {"glasses", 11, {{"Mtl_Glasses01"}}},
        {"bg", 4, {{"Mtl_Background01"}}},
    };
    return items;
}

// The texture items of the default look, and a second cheek.
inline const std::vector<std::pair<const char*, int>>& FixtureTextures() {
    static const std::vector<std::pair<const char*, int>> textures = {
        {"underwear", 49}, {"eyebrow", 7}, {"mascara", 268}, {"eyeshadow", 0}, {"cheek", 2},
        {"lens", 41},      {"lips", 8},    {"tatoo", 6},     {"cheek", 21}};
    return textures;
}

// The resource path (no extension) of an item's model or texture (the catalogue must be loaded).
inline std::string ItemAssetPath(const std::string& type, int id, bool texture = false) {
    const ItemDB* row = StyleDB::GetItemDB(id, type);
    EXPECT_NE(row, nullptr) << type << " " << id;
    if (!row) return {};
    return ModelHandler().LoadItemPath(*row) + (texture ? row->tex_name : row->prefab_name);
}

// Everything the stand-in character needs under `contentRoot`, which already
// holds the catalogue: the body, its controller and textures, the prefab,
// and the fixture items. Leaves the content root and the catalogue as found.
inline void WriteFixtureContent(const std::filesystem::path& contentRoot) {
    engine::RegisterRenderAssetLoaders();
    engine::Prefab::RegisterLoader();
    RegisterCharacterComponents();
    const auto previousRoot = engine::Resources::ContentRoot();
    const bool wasLoaded = StyleDB::Animations() != nullptr;
    engine::Resources::SetContentRoot(contentRoot);
    StyleDB::LoadDB();
    std::vector<std::string> states = {"Run_Inplace_femaleStandard01"};
    if (const auto* animations = StyleDB::Animations())
        for (const ItemDB& row : *animations) states.push_back(row.prefab_name);
    WriteCharacterContent(contentRoot, VORNIKA_CONTENT_ROOT, states);
    const auto resources = contentRoot / "Resources";
    for (const auto& item : FixtureItems())
        WriteItemModel(resources / (ItemAssetPath(item.type, item.id) + ".glb"), item.shape);
    for (const auto& [type, id] : FixtureTextures())
        WritePng(resources / (ItemAssetPath(type, id, true) + ".png"), 120, 60, 200);
    if (!wasLoaded) StyleDB::UnloadDB();
    engine::Resources::UnloadAll();
    engine::Resources::SetContentRoot(previousRoot);
}

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        previousRoot_ = engine::Resources::ContentRoot();
        const auto resources = content_.Create("Resources");
        std::filesystem::copy(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/DB", resources / "DB");
        WriteFixtureContent(content_.path());
        engine::Resources::SetContentRoot(content_.path());
        StyleDB::LoadDB();
        ASSERT_NE(StyleDB::Animations(), nullptr);
        engine::GameObject::Create("BG_Loc")->transform().SetLocalPosition({0, 0, 6});
    }

    void TearDown() override {
        engine::ClearEngineState();
        StyleDB::UnloadDB();
        engine::Resources::SetContentRoot(previousRoot_);
        engine::Time::Reset();
    }

    // The character, made from "Character/Girl 01" as the play scene makes her.
    ModelHandler& MakeCharacter() {
        auto prefab = engine::Resources::Load<engine::Prefab>("Character/Girl 01");
        EXPECT_NE(prefab, nullptr);
        character_ = prefab ? prefab->Instantiate() : nullptr;
        handler_ = character_ ? character_->GetComponent<ModelHandler>() : nullptr;
        EXPECT_NE(handler_, nullptr);
        handler_->SetLookStore([this]() -> LookStore* { return &look_; });
        return *handler_;
    }

    // The record and the model together, as the item browser pairs them.
    void PutOn(int id, const std::string& type) {
        look_.SetEquipItem(id, type);
        handler_->AttachItem(id, type);
    }
    void TakeOff(int id, const std::string& type) {
        handler_->RemoveItem(id, type);
        if (ItemState* state = look_.record.GetItemState(ItemTypeToPos(type))) *state = ItemState{};
    }

    static std::string ModelPath(const std::string& type, int id) { return ItemAssetPath(type, id); }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) loop_.RunFrame();
    }

    // ---- reading the character back ----

    engine::GameObject* Rig(const std::string& path) const { return character_->Find("Girl 01/" + path); }
    static engine::Material* MaterialNamed(engine::GameObject* object, std::string_view name) {
        auto* renderer =
            object ? object->GetComponentInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes)
                   : nullptr;
        if (!renderer) return nullptr;
        for (auto& material : renderer->materials)
            if (material->name() == name) return material.get();
        return nullptr;
    }
    static engine::Animator* AnimatorOf(engine::GameObject* object) {
        return object ? object->GetComponent<engine::Animator>() : nullptr;
    }
    // The Spine's turn about x in degrees, in the object's own skeleton.
    static float SpineDegrees(engine::GameObject* root) {
        engine::GameObject* spine = root ? root->FindDeep("Spine") : nullptr;
        if (!spine) return -1000.0f;
        const glm::quat q = spine->transform().localRotation();
        return glm::degrees(2.0f * std::atan2(q.x, q.w));
    }

    test_support::TempDir content_{"vornika-character"};
    RecordLook look_;
    engine::GameObject* character_ = nullptr;
    ModelHandler* handler_ = nullptr;
    test_support::LogCapture log_{test_support::LogCapture::ErrorsOnly()};
    engine::FrameLoop loop_{engine::Clock::Fixed};

private:
    std::filesystem::path previousRoot_;
};

}  // namespace character_test
