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

#include <tiny_gltf.h>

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

namespace character_test {

inline constexpr float kPoseStartDegrees = 0.0f;
inline constexpr float kTiptoeStartDegrees = 20.0f;
inline constexpr float kPoseSweepDegrees = 40.0f;
inline constexpr int kFaceBlendShapes = 6;

inline tinygltf::Value ToValue(const nlohmann::json& json) {
    if (json.is_boolean()) return tinygltf::Value(json.get<bool>());
    if (json.is_number_integer()) return tinygltf::Value(json.get<int>());
    if (json.is_number()) return tinygltf::Value(json.get<double>());
    if (json.is_string()) return tinygltf::Value(json.get<std::string>());
    if (json.is_array()) {
        tinygltf::Value::Array array;
        for (const auto& item : json) array.push_back(ToValue(item));
        return tinygltf::Value(std::move(array));
    }
    if (json.is_object()) {
        tinygltf::Value::Object object;
        for (const auto& [key, value] : json.items()) object[key] = ToValue(value);
        return tinygltf::Value(std::move(object));
    }
    return {};
}

// Makes way for a new file at `file`. NOTE: removed, not overwritten: a
// content root may hard-link the build's files, which must stay as they are.
inline void FreshFile(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
}

// A glTF model under construction: nodes with translations only, quads as
// meshes (one per material), rigid or skinned to one joint, with morph targets.
class GlbWriter {
public:
    GlbWriter() {
        model_.asset.version = "2.0";
        model_.buffers.emplace_back();
        model_.scenes.emplace_back();
        model_.defaultScene = 0;
    }

    int Node(const std::string& name, int parent = -1, glm::vec3 translation = glm::vec3(0.0f),
             const nlohmann::json& extras = nullptr) {
        tinygltf::Node node;
        node.name = name;
        if (translation != glm::vec3(0.0f)) node.translation = {translation.x, translation.y, translation.z};
        if (!extras.is_null()) node.extras = ToValue(extras);
        const int index = static_cast<int>(model_.nodes.size());
        model_.nodes.push_back(node);
        parents_.push_back(parent);
        offsets_.push_back(translation);
        if (parent < 0) {
            model_.scenes[0].nodes.push_back(index);
        } else {
            model_.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
        }
        return index;
    }
    int Find(const std::string& name) const {
        for (std::size_t i = 0; i < model_.nodes.size(); ++i)
            if (model_.nodes[i].name == name) return static_cast<int>(i);
        return -1;
    }

    int Material(const std::string& name, const nlohmann::json& extras = nlohmann::json::object()) {
        tinygltf::Material material;
        material.name = name;
        material.extras = ToValue(extras);
        model_.materials.push_back(material);
        return static_cast<int>(model_.materials.size()) - 1;
    }

    // A mesh on `node`: one quad per material name, `morphs` blend shapes
    // (shape i moves the quads up by i + 1 centimetres), skinned to `joint`
    // when it is a node.
    void Mesh(int node, const std::vector<std::string>& materials, int morphs = 0, int joint = -1) {
        tinygltf::Mesh mesh;
        mesh.name = model_.nodes[static_cast<std::size_t>(node)].name + " Mesh";
        nlohmann::json names = nlohmann::json::array();
        for (int m = 0; m < morphs; ++m) names.push_back("shape" + std::to_string(m));
        if (morphs > 0) mesh.extras = ToValue({{"targetNames", names}});
        for (std::size_t q = 0; q < materials.size(); ++q) {
            const float x = 0.1f * static_cast<float>(q);
            const std::vector<glm::vec3> positions = {
                {x, 0, 0}, {x + 0.1f, 0, 0}, {x + 0.1f, 0.1f, 0}, {x, 0.1f, 0}};
            const std::vector<glm::vec3> normals(4, glm::vec3(0, 0, 1));
            const std::vector<glm::vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            tinygltf::Primitive primitive;
            primitive.mode = TINYGLTF_MODE_TRIANGLES;
            primitive.material = Material(materials[q], {{"shader", "toon"}, {"_Color", {1, 1, 1, 1}}});
            primitive.attributes["POSITION"] = Vec3(positions);
            primitive.attributes["NORMAL"] = Vec3(normals);
            primitive.attributes["TEXCOORD_0"] = Floats(&uvs[0].x, uvs.size(), 2, TINYGLTF_TYPE_VEC2);
            if (joint >= 0) {
                const std::vector<std::uint16_t> joints(16, 0);
                const std::vector<glm::vec4> weights(4, glm::vec4(1, 0, 0, 0));
                primitive.attributes["JOINTS_0"] =
                    Add(joints.data(), joints.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                        TINYGLTF_TYPE_VEC4, 4);
                primitive.attributes["WEIGHTS_0"] = Floats(&weights[0].x, 4, 4, TINYGLTF_TYPE_VEC4);
            }
            const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
            primitive.indices = Add(indices.data(), indices.size() * 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                    TINYGLTF_TYPE_SCALAR, indices.size());
            for (int m = 0; m < morphs; ++m) {
                const std::vector<glm::vec3> deltas(4, glm::vec3(0, 0.01f * static_cast<float>(m + 1), 0));
                primitive.targets.push_back({{"POSITION", Vec3(deltas)}});
            }
            mesh.primitives.push_back(primitive);
        }
        model_.meshes.push_back(mesh);
        auto& target = model_.nodes[static_cast<std::size_t>(node)];
        target.mesh = static_cast<int>(model_.meshes.size()) - 1;
        if (joint >= 0) {
            tinygltf::Skin skin;
            skin.joints = {joint};
            const glm::mat4 inverseBind = glm::translate(glm::mat4(1.0f), -WorldOffset(joint));
            skin.inverseBindMatrices = Floats(&inverseBind[0][0], 1, 16, TINYGLTF_TYPE_MAT4);
            model_.skins.push_back(skin);
            target.skin = static_cast<int>(model_.skins.size()) - 1;
        }
    }

    // A clip turning `node` about x from `startDegrees` by `sweepDegrees` over one second.
    void TurnClip(const std::string& name, int node, float startDegrees, float sweepDegrees) {
        tinygltf::Animation animation;
        animation.name = name;
        const std::vector<float> times = {0.0f, 0.5f, 1.0f};
        std::vector<glm::vec4> values;
        for (float t : times) {
            const glm::quat q =
                glm::angleAxis(glm::radians(startDegrees + sweepDegrees * t), glm::vec3(1, 0, 0));
            values.push_back({q.x, q.y, q.z, q.w});
        }
        tinygltf::AnimationSampler sampler;
        sampler.input = Floats(times.data(), times.size(), 1, TINYGLTF_TYPE_SCALAR);
        sampler.output = Floats(&values[0].x, values.size(), 4, TINYGLTF_TYPE_VEC4);
        sampler.interpolation = "LINEAR";
        animation.samplers.push_back(sampler);
        tinygltf::AnimationChannel channel;
        channel.sampler = 0;
        channel.target_node = node;
        channel.target_path = "rotation";
        animation.channels.push_back(channel);
        model_.animations.push_back(animation);
    }

    void Write(const std::filesystem::path& file) const {
        FreshFile(file);
        tinygltf::TinyGLTF writer;
        std::ostringstream out;
        tinygltf::Model written = model_;
        writer.WriteGltfSceneToStream(&written, out, false, true);
        std::ofstream(file, std::ios::binary) << out.str();
    }

private:
    glm::vec3 WorldOffset(int node) const {
        glm::vec3 offset(0.0f);
        for (int n = node; n >= 0; n = parents_[static_cast<std::size_t>(n)])
            offset += offsets_[static_cast<std::size_t>(n)];
        return offset;
    }
    int Vec3(const std::vector<glm::vec3>& v) {
        const int accessor = Floats(&v[0].x, v.size(), 3, TINYGLTF_TYPE_VEC3);
        auto& acc = model_.accessors[static_cast<std::size_t>(accessor)];  // POSITION needs bounds
        acc.minValues.assign(3, 1e30);
        acc.maxValues.assign(3, -1e30);
        for (const auto& p : v)
            for (int c = 0; c < 3; ++c) {
                acc.minValues[static_cast<std::size_t>(c)] =
                    std::min(acc.minValues[static_cast<std::size_t>(c)], double(p[c]));
                acc.maxValues[static_cast<std::size_t>(c)] =
                    std::max(acc.maxValues[static_cast<std::size_t>(c)], double(p[c]));
            }
        return accessor;
    }
    int Floats(const float* data, std::size_t count, int components, int type) {
        return Add(data, count * static_cast<std::size_t>(components) * sizeof(float),
                   TINYGLTF_COMPONENT_TYPE_FLOAT, type, count);
    }
    int Add(const void* data, std::size_t bytes, int componentType, int type, std::size_t count) {
        auto& buffer = model_.buffers[0].data;
        while (buffer.size() % 4) buffer.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = buffer.size();
        view.byteLength = bytes;
        const auto* p = static_cast<const std::uint8_t*>(data);
        buffer.insert(buffer.end(), p, p + bytes);
        model_.bufferViews.push_back(view);
        tinygltf::Accessor accessor;
        accessor.bufferView = static_cast<int>(model_.bufferViews.size()) - 1;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model_.accessors.push_back(accessor);
        return static_cast<int>(model_.accessors.size()) - 1;
    }

    tinygltf::Model model_;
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
        glb.Node(name, bone, glm::vec3(0.0f), {{"collider", {{"radius", radius}}}});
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
    glb.Mesh(mesh, shape.materials, 0, joint);
    if (shape.springBones) {
        const int tail = glb.Node("Tail", root, {0, -0.1f, 0});
        glb.Node("TailEnd", tail, {0, -0.1f, 0});
    }
    glb.Write(file);
}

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
