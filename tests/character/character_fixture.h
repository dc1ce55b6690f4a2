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
#include "engine/engine.h"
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

// Gives a test a running engine over a throwaway content root, with helpers that dress the
// character and read the result back. MakeCharacter fills character_ and handler_, so it has to
// come before PutOn, TakeOff and Rig. The handler reaches look_ through a callback, and PutOn and
// TakeOff change that record and the model together. RunFrames advances the engine between a
// change and a reading.
class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = engine::Resources::ContentRoot();
        const auto resources = content_.Create("Resources");
        // The catalogue must be in place before WriteFixtureContent, which looks up the items'
        // file paths in it.
        std::filesystem::copy(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/DB", resources / "DB");
        WriteFixtureContent(content_.path());
        engine::EngineSettings settings;
        settings.contentRoot = content_.path();
        engine_ = engine::Engine::Create(std::move(settings));
        ASSERT_NE(engine_, nullptr) << "an engine of an earlier test is still alive";
        RegisterCharacterComponents();
        // WriteFixtureContent leaves the catalogue unloaded if it found it so, hence this load
        // once the engine has the test's root.
        StyleDB::LoadDB();
        ASSERT_NE(StyleDB::Animations(), nullptr);
        engine::GameObject::Create("BG_Loc")->transform().SetLocalPosition({0, 0, 6});
    }

    // GoogleTest also calls this after a failed assertion in SetUp, when engine_ may be empty;
    // reset then does nothing.
    void TearDown() override {
        engine_.reset();
        StyleDB::UnloadDB();
        engine::Resources::SetContentRoot(previousRoot_);
    }

    // The character, made from "Character/Girl 01" as the play scene makes her.
    ModelHandler& MakeCharacter() {
        auto prefab = engine::Resources::Load<engine::Prefab>("Character/Girl 01");
        EXPECT_NE(prefab, nullptr);
        character_ = prefab ? prefab->Instantiate() : nullptr;
        handler_ = character_ ? character_->GetComponent<ModelHandler>() : nullptr;
        EXPECT_NE(handler_, nullptr);
        // Hands out the address of look_, so later edits to the record are seen without setting
        // the store again.
        handler_->SetLookStore([this]() -> LookStore* { return &look_; });
        return *handler_;
    }

    // The record and the model together, as the item browser pairs them.
    void PutOn(int id, const std::string& type) {
        look_.SetEquipItem(id, type);
        handler_->AttachItem(id, type);
    }
    void TakeOff(int id, const std::string& type) {
        // The record still names the item while the handler removes it; the slot goes back to a
        // default ItemState only afterwards.
        handler_->RemoveItem(id, type);
        if (ItemState* state = look_.record.GetItemState(ItemTypeToPos(type))) *state = ItemState{};
    }

    // Empty when the catalogue has no such row. Type comes before id here, the reverse of PutOn.
    static std::string ModelPath(const std::string& type, int id) { return ItemAssetPath(type, id); }

    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) engine_->RunFrame();
    }

    // ---- reading the character back ----

    engine::GameObject* Rig(const std::string& path) const { return character_->Find("Girl 01/" + path); }
    static engine::Material* MaterialNamed(engine::GameObject* object, std::string_view name) {
        // Inactive children count too, but only the first renderer found is searched.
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
        // Far outside the angles the formula below can give, so a missing Spine can't pass for a
        // pose.
        if (!spine) return -1000.0f;
        const glm::quat q = spine->transform().localRotation();
        // Holds for a turn purely about x, as the fixture's clips make: 40 degrees gives x = sin
        // 20 and w = cos 20, and twice the atan2 is 40 again.
        return glm::degrees(2.0f * std::atan2(q.x, q.w));
    }

    test_support::TempDir content_{"vornika-character"};
    RecordLook look_;
    engine::GameObject* character_ = nullptr;
    ModelHandler* handler_ = nullptr;
    // Built with the fixture, so it is already there when SetUp runs.
    test_support::LogCapture log_{test_support::LogCapture::ErrorsOnly()};
    // Declared after look_ and content_, so it would be destroyed before them even without the
    // reset in TearDown.
    std::unique_ptr<engine::Engine> engine_;

private:
    std::filesystem::path previousRoot_;
};

}  // namespace character_test
