// Small stand-ins for the character and her items, made in code and written
// as glTF binaries into a content root, so the tests load them through the
// same loader, prefab and resource paths as the shipped assets.
//
//   WriteCharacterContent(root)  the body "Character/Girl 01" with the node
//                                layout the shipped prefab binds, its
//                                animator controller and lower-body textures,
//                                and the prefab itself copied from the build
//   WriteItemModel(...)          an item model at its catalogue path
//   WriteFixtureContent(root)    all of it, with the items the tests use
//   RecordLook                   a look record in memory behind LookStore
//
// The body: "Girl 01" > Hips > Spine > Chest > Neck > Head (> hairTarget, the
// face meshes Face [Mtl_Face01, Mtl_Mouse01], EyeShape, EyeLid, EyeBrow,
// Pupil, Collider_Head), the arms down to LeftHand and RightHand, the
// colliders, shoeTarget, and the skinned Body_Upper [UpperBody] and
// Body_Lower [Mtl_BaseLowerBody]. Every pose state X of the catalogue plays
// the clips X and X@tiptoe, which turn the Spine about x from kPoseStartDegrees
// (tip-toe: kTiptoeStartDegrees) by kPoseSweepDegrees over one second.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/style_db.h"
#include "character/character_components.h"
#include "character/look_store.h"
#include "character/model_handler.h"
#include "character/save_context.h"
#include "engine/media/image.h"
#include "engine/media/png.h"
#include "engine/resources/resources.h"
#include "engine/scene/prefab.h"
#include "support/gltf_builder.h"

namespace character_test {

inline constexpr float kPoseStartDegrees = 0.0f;
inline constexpr float kTiptoeStartDegrees = 20.0f;
inline constexpr float kPoseSweepDegrees = 40.0f;
inline constexpr int kFaceBlendShapes = 6;

// Makes way for a new file at `file`. NOTE: removed, not overwritten: a
// content root may hard-link the build's files, which must stay as they are.
inline void FreshFile(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
}

// A glTF model under construction, on the tests' builder: nodes with
// translations only, quads as meshes (one per material), rigid or skinned to
// one joint, with morph targets; clips that turn one node.
class GlbWriter {
public:
    int Node(const std::string& name, int parent = -1, glm::vec3 translation = glm::vec3(0.0f),
             const nlohmann::json& extras = nullptr) {
        const int index = builder_.Node(name, parent, translation);
        if (!extras.is_null())
            builder_.model.nodes[static_cast<std::size_t>(index)].extras = test_support::ToGltfValue(extras);
        parents_.push_back(parent);
        offsets_.push_back(translation);
        return index;
    }

    // A mesh on `node`: one quad per material name, `morphs` blend shapes
    // (shape i moves the quads up by i + 1 centimetres) named "shape<i>" or
    // `names`, skinned to `joint` when it is a node.
    void Mesh(int node, const std::vector<std::string>& materials, int morphs = 0, int joint = -1,
              const std::vector<std::string>& names = {}) {
        if (!names.empty()) morphs = int(names.size());
        std::vector<tinygltf::Primitive> primitives;
        for (std::size_t q = 0; q < materials.size(); ++q) {
            const float x = 0.1f * static_cast<float>(q);
            std::map<std::string, int> attributes = {
                {"POSITION", builder_.Vec3({{x, 0, 0}, {x + 0.1f, 0, 0}, {x + 0.1f, 0.1f, 0}, {x, 0.1f, 0}})},
                {"NORMAL", builder_.Vec3(std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)))},
                {"TEXCOORD_0", builder_.Vec2({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}};
            if (joint >= 0) {
                attributes["JOINTS_0"] = builder_.Joints(std::vector<glm::u16vec4>(4, glm::u16vec4(0)));
                attributes["WEIGHTS_0"] = builder_.Vec4(std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, 0)));
            }
            const int material =
                builder_.Material(materials[q], {{"shader", "toon"}, {"_Color", {1, 1, 1, 1}}});
            auto primitive = test_support::GltfBuilder::Triangles(
                attributes, builder_.Indices({0, 1, 2, 0, 2, 3}), material);
            for (int m = 0; m < morphs; ++m)
                primitive.targets.push_back({{"POSITION", builder_.Vec3(std::vector<glm::vec3>(
                                                              4, glm::vec3(0, 0.01f * float(m + 1), 0)))}});
            primitives.push_back(primitive);
        }
        nlohmann::json extras = nullptr;
        if (morphs > 0) {
            extras = {{"targetNames", nlohmann::json::array()}};
            for (int m = 0; m < morphs; ++m)
                extras["targetNames"].push_back(names.empty() ? "shape" + std::to_string(m)
                                                              : names[std::size_t(m)]);
        }
        auto& target = builder_.model.nodes[static_cast<std::size_t>(node)];
        target.mesh = builder_.Mesh(target.name + " Mesh", primitives, extras);
        if (joint >= 0)
            builder_.model.nodes[static_cast<std::size_t>(node)].skin =
                builder_.Skin({joint}, {glm::translate(glm::mat4(1.0f), -WorldOffset(joint))});
    }

    // A clip turning `node` about x from `startDegrees` by `sweepDegrees` over one second.
    void TurnClip(const std::string& name, int node, float startDegrees, float sweepDegrees) {
        test_support::GltfBuilder::Channel channel;
        channel.node = node;
        channel.path = "rotation";
        channel.times = {0.0f, 0.5f, 1.0f};
        for (float t : channel.times)
            channel.rotations.push_back(
                glm::angleAxis(glm::radians(startDegrees + sweepDegrees * t), glm::vec3(1, 0, 0)));
        builder_.Animation(name, {channel});
    }

    void Write(const std::filesystem::path& file) const {
        FreshFile(file);
        const auto bytes = builder_.Glb();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    glm::vec3 WorldOffset(int node) const {
        glm::vec3 offset(0.0f);
        for (int n = node; n >= 0; n = parents_[static_cast<std::size_t>(n)])
            offset += offsets_[static_cast<std::size_t>(n)];
        return offset;
    }

    test_support::GltfBuilder builder_;
    std::vector<int> parents_;
    std::vector<glm::vec3> offsets_;
};

// A one-colour PNG.
inline void WritePng(const std::filesystem::path& file, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    FreshFile(file);
    engine::Image image(2, 2, 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = 255;
    }
    (void)engine::SavePngFile(file, image);
}

// The skeleton copy a garment carries: Hips > Spine > Chest > Neck > Head
// (as deep as `depth` bones), answering the deepest bone.
inline int SkeletonCopy(GlbWriter& glb, int root, int depth) {
    static const char* bones[] = {"Hips", "Spine", "Chest", "Neck", "Head"};
    static const glm::vec3 offsets[] = {
        {0, 0.86f, 0}, {0, 0.09f, 0}, {0, 0.1f, 0}, {0, 0.14f, 0}, {0, 0.095f, 0}};
    int parent = root;
    for (int i = 0; i < depth && i < 5; ++i) parent = glb.Node(bones[i], parent, offsets[i]);
    return parent;
}

// The body, its controller and textures, and the shipped prefab, under
// `contentRoot`/Resources. `poseStates` are the states the controller names.
inline void WriteCharacterContent(const std::filesystem::path& contentRoot,
                                  const std::filesystem::path& shippedRoot,
                                  const std::vector<std::string>& poseStates) {
    const auto resources = contentRoot / "Resources";
    GlbWriter glb;
    const int root = glb.Node("Girl 01");
    const int hips = glb.Node("Hips", root, {0, 0.86f, 0});
    const int spine = glb.Node("Spine", hips, {0, 0.09f, 0});
    const int chest = glb.Node("Chest", spine, {0, 0.1f, 0});
    const int neck = glb.Node("Neck", chest, {0, 0.14f, 0});
    const int head = glb.Node("Head", neck, {0, 0.095f, 0});
    glb.Node("hairTarget", head, {0, 0.13f, 0});
    glb.Mesh(glb.Node("Face", head), {"Mtl_Face01", "Mtl_Mouse01"}, kFaceBlendShapes);
    glb.Mesh(glb.Node("EyeShape", head), {"Mtl_EyeShape01"}, kFaceBlendShapes);
    glb.Mesh(glb.Node("EyeLid", head), {"Mtl_EyeLid01"}, kFaceBlendShapes);
    glb.Mesh(glb.Node("EyeBrow", head), {"Mtl_EyeBrow01"}, kFaceBlendShapes);
    glb.Mesh(glb.Node("Pupil", head), {"Mtl_Pupil01"});
    auto collider = [&](const char* name, int bone, float radius) {
        glb.Node(name, bone, glm::vec3(0.0f), nlohmann::json{{"collider", {{"radius", radius}}}});
    };
    collider("Collider_Head", head, 0.105f);
    collider("Collider_Neck", neck, 0.045f);
    collider("Collider_Chest", chest, 0.12f);
    collider("Collider_Spine", spine, 0.1f);
    collider("Collider_Hips", hips, 0.13f);
    for (const char* side : {"L", "R"}) {
        const float sx = side[0] == 'L' ? 1.0f : -1.0f;
        const int shoulder = glb.Node(std::string("Shoulder.") + side, chest, {0.075f * sx, 0.1f, 0});
        const int upper = glb.Node(std::string("UpperArm.") + side, shoulder, {0.075f * sx, 0, 0});
        const int lower = glb.Node(std::string("LowerArm.") + side, upper, {0.15f * sx, -0.15f, 0});
        glb.Node(side[0] == 'L' ? "LeftHand" : "RightHand", lower, {0.13f * sx, -0.15f, 0});
        collider((std::string("Collider_Shoulder.") + side).c_str(), shoulder, 0.055f);
        collider((std::string("Collider_UpperArm.") + side).c_str(), upper, 0.045f);
    }
    glb.Node("shoeTarget", root);
    glb.Mesh(glb.Node("Body_Upper", root), {"UpperBody"}, 0, chest);
    glb.Mesh(glb.Node("Body_Lower", root), {"Mtl_BaseLowerBody"}, 0, hips);
    nlohmann::json states = nlohmann::json::array();
    for (const auto& state : poseStates) {
        glb.TurnClip(state, spine, kPoseStartDegrees, kPoseSweepDegrees);
        glb.TurnClip(state + "@tiptoe", spine, kTiptoeStartDegrees, kPoseSweepDegrees);
        states.push_back({{"name", state},
                          {"loop", true},
                          {"blend",
                           {{"parameter", "Blend"},
                            {"clips",
                             {{{"clip", state}, {"threshold", 0.0}},
                              {{"clip", state + "@tiptoe"}, {"threshold", 1.0}}}}}}});
    }
    glb.Write(resources / "Character/Girl 01.glb");
    const nlohmann::json controller = {{"parameters", {{"Blend", 0.0}}},
                                       {"layers", {{{"name", "Base Layer"}, {"states", states}}}}};
    FreshFile(resources / "Character/Girl 01 Animator.json");
    std::ofstream(resources / "Character/Girl 01 Animator.json") << controller.dump(1);
    WritePng(resources / "Character/Tex_LowerBody_Underwear.png", 250, 220, 210);
    WritePng(resources / "Character/Tex_LowerBody_Naked.png", 240, 200, 190);
    FreshFile(resources / "Character/Girl 01.prefab.json");
    std::filesystem::copy_file(shippedRoot / "Resources/Character/Girl 01.prefab.json",
                               resources / "Character/Girl 01.prefab.json");
}

// What an item model carries.
struct ItemShape {
    std::vector<std::string> materials = {"Mtl_Item"};
    int skeletonDepth = 0;  // 0: rigid; else the bones of its own skeleton copy (5 reaches "Head")
    bool springBones = false;
    bool ownCollider = false;              // a collider node of its own (a skirt's thigh sphere)
    std::vector<std::string> shapes = {};  // blend shapes by name
};

// `file` is the item's resource path plus ".glb"; the root node is named like the file.
inline void WriteItemModel(const std::filesystem::path& file, const ItemShape& shape) {
    GlbWriter glb;
    // A spring-bone manager sits on the model's root and moves the chains below it.
    const nlohmann::json extras =
        shape.springBones ? nlohmann::json{{"springBones", {{{"root", "Tail"}}}}} : nlohmann::json();
    const int root = glb.Node(file.stem().string(), -1, glm::vec3(0.0f), extras);
    const int mesh = glb.Node(file.stem().string() + " Mesh", root);
    const int joint = shape.skeletonDepth > 0 ? SkeletonCopy(glb, root, shape.skeletonDepth) : -1;
    glb.Mesh(mesh, shape.materials, 0, joint, shape.shapes);
    if (shape.springBones) {
        const int tail = glb.Node("Tail", root, {0, -0.1f, 0});
        glb.Node("TailEnd", tail, {0, -0.1f, 0});
    }
    if (shape.ownCollider)
        glb.Node("Collider_Own", root, {0.1f, 0.5f, 0}, nlohmann::json{{"collider", {{"radius", 0.05f}}}});
    glb.Write(file);
}

// A look record in memory, as the save data keeps one.
class RecordLook : public LookStore {
public:
    SaveContext record;

    const SaveContext* CurrentLook() const override { return &record; }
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
        // Pose shapes: the seated one with its tip-toe twin, the standing one
        // alone; "Pleat" is not a pose's.
        {"onepiece",
         5,
         {{"Mtl_OnePiece01", "UpperBody"},
          5,
          false,
          false,
          {"Sit_Chair01", "Sit_Chair01@tiptoe", "Idle_Standard01", "Pleat"}}},
        {"shirts", 3, {{"Mtl_Shirt01", "UpperBody"}, 5}},
        {"shirts", 1, {{"Mtl_Shirt01", "UpperBody"}, 3}},  // no "Head" in its skeleton
        {"neck_kara", 3, {{"Mtl_Collar01"}}},
        {"skirts", 158, {{"Mtl_Skirt01"}, 2}},              // tex_name "null"
        {"skirts", 156, {{"Mtl_Skirt01"}, 2, true, true}},  // needs the bare lower body; swings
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
    if (!row) return {};
    return ModelHandler().LoadItemPath(*row) + (texture ? row->tex_name : row->prefab_name);
}

// Everything the stand-in character needs under `contentRoot`, which already
// holds the catalogue: the body, its controller and textures, the prefab,
// and the fixture items. Leaves the content root and the catalogue as found.
inline void WriteFixtureContent(const std::filesystem::path& contentRoot) {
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

}  // namespace character_test
