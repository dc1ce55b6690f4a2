// glTF binaries into object trees: nodes and bones as objects, renderers with
// their materials in primitive order, blend-shape names, copies that own
// their bones and materials, textures that tile as their samplers say,
// loading through Resources, and damaged files that log and load nothing.
#include "engine/resources/gltf_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/animation/animator.h"
#include "engine/animation/spring_bone.h"
#include "engine/animation/spring_bone_collider.h"
#include "engine/engine_fixture.h"
#include "engine/media/png.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"
#include "support/model_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace engine;
using namespace test_support;

// A load failure is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a function
// that returns a value. The test runs on with a null pointer in that case, so callers put
// ASSERT_TRUE on the result before they dereference it.
std::shared_ptr<ModelAsset> Load(const std::vector<std::uint8_t>& bytes) {
    auto model = ModelAsset::LoadBytes(bytes, "fixture");
    EXPECT_TRUE(model) << model.error();
    return model ? *model : nullptr;
}

// One triangle in a node of its own, drawn with the builder's first material.
void AddTriangle(GltfBuilder& b) {
    // The last argument of Triangles is the primitive's material index, 0 here, so a test calls
    // b.Material() for that slot before this helper.
    const int mesh =
        b.Mesh("Tri", {GltfBuilder::Triangles({{"POSITION", b.Vec3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})}},
                                              b.Indices({0, 1, 2}), 0)});
    // Node() appends to the node list and returns the new index; the element is looked up after
    // that, so the list may grow without leaving a stale reference behind.
    b.model.nodes[std::size_t(b.Node("Tri"))].mesh = mesh;
}

using GltfModel = EngineTest;

// Checks the loaded template itself, without making a copy. Paths given to Find are relative to
// the root object and use slashes, so "Bone1/Bone2/Tip" walks three levels down.
TEST_F(GltfModel, NodesAndBonesBecomeObjectsAndTheSkinBindsItsBones) {
    auto model = Load(StripGlb());
    ASSERT_TRUE(model);
    const GameObject& root = model->root();
    EXPECT_EQ(root.name(), "Strip");
    GameObject* bone2 = root.Find("Bone1/Bone2");
    ASSERT_TRUE(bone2);
    ASSERT_TRUE(root.Find("Bone1/Bone2/Tip"));
    EXPECT_EQ(bone2->transform().localPosition(), glm::vec3(0, 1, 0));

    auto* renderer = root.Find("StripMesh")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(renderer);
    // Two bones although the chain has three nodes: Tip is an object in the tree but not a joint
    // of the skin. The order matters as well, because vertices refer to joints by their position
    // in this list.
    ASSERT_EQ(renderer->bones.size(), 2u);
    EXPECT_EQ(renderer->bones[0].get(), root.Find("Bone1"));
    EXPECT_EQ(renderer->bones[1].get(), bone2);
    EXPECT_TRUE(renderer->isSkinned());
    EXPECT_EQ(renderer->mesh->vertexCount(), 18);
    // x is mirrored into the engine's left-handed world: the file's first
    // vertex (-0.1, 0, 0) lands at +0.1.
    EXPECT_FLOAT_EQ(renderer->mesh->positions[0].x, 0.1f);
    ASSERT_EQ(renderer->materials.size(), 1u);
    EXPECT_EQ(renderer->material()->name(), "Mtl_Strip");
    EXPECT_EQ(renderer->material()->shader(), "unlit");

    // The clips are reachable in two ways: by name through the model, and through the Animator
    // that loading puts on the root object. Both must show the same three.
    auto* animator = root.GetComponent<Animator>();
    ASSERT_TRUE(animator);
    ASSERT_EQ(model->clips().size(), 3u);
    EXPECT_TRUE(model->FindClip("Pose@tiptoe"));
    EXPECT_FLOAT_EQ(model->FindClip("Bend")->duration, 1.0f);
    EXPECT_EQ(animator->clips.size(), 3u);
}

// Two copies under one holder must share what is costly and constant, the mesh, and own what can
// change, the bones and materials. The checks change one copy and then look at the other copy and
// at the template.
TEST_F(GltfModel, EachCopyOwnsItsBonesAndMaterials) {
    auto model = Load(StripGlb());
    ASSERT_TRUE(model);
    GameObject* holder = GameObject::Create("Holder");
    GameObject* a = model->Instantiate(holder);
    GameObject* b = model->Instantiate(holder);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->parent(), holder);
    EXPECT_TRUE(a->activeInHierarchy());

    auto* ra = a->Find("StripMesh")->GetComponent<SkinnedMeshRenderer>();
    auto* rb = b->Find("StripMesh")->GetComponent<SkinnedMeshRenderer>();
    // A copied renderer must point into its own tree. Were the template's bone references kept,
    // moving the bones of one copy would not bend that copy's mesh.
    EXPECT_EQ(ra->bones[1].get(), a->Find("Bone1/Bone2"));
    EXPECT_EQ(rb->bones[1].get(), b->Find("Bone1/Bone2"));
    EXPECT_EQ(ra->mesh, rb->mesh);  // vertex data is shared
    // The fixture's colour is red, (1, 0, 0, 1). Copy a turns blue; b and the template must still
    // read red, which fails if any of them share a Material object.
    ra->material()->SetColor("_Color", {0, 0, 1, 1});
    EXPECT_EQ(rb->material()->GetColor("_Color"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(
        model->root().Find("StripMesh")->GetComponent<SkinnedMeshRenderer>()->material()->GetColor("_Color"),
        glm::vec4(1, 0, 0, 1));

    // Where a copy is, its skinned mesh is (transparent meshes sort by it).
    a->transform().SetPosition({5, 0, 0});
    // At the origin the strip's centre is (0, 1, 0), so moving copy a by 5 along x gives (5, 1,
    // 0). Copy b was not moved and keeps the original centre.
    EXPECT_LT(glm::distance(ra->WorldCenter(), glm::vec3(5, 1, 0)), 1e-5f);
    EXPECT_LT(glm::distance(rb->WorldCenter(), glm::vec3(0, 1, 0)), 1e-5f);

    // Only live copies draw; the template never does.
    const auto& active = MeshRenderer::ActiveRenderers();
    // One entry for each copy and a total of two leave no room for a third renderer, so the
    // template's cannot be in the list, nor can one left over from elsewhere.
    EXPECT_EQ(std::count(active.begin(), active.end(), ra), 1);
    EXPECT_EQ(std::count(active.begin(), active.end(), rb), 1);
    EXPECT_EQ(active.size(), 2u);
}

// The extras of a material are plain JSON, so the kind of each property follows from its value and
// name: a string for the shader, lists for colours, numbers for floats, and the _ST suffix for a
// texture's placement.
TEST_F(GltfModel, MaterialsTakeShaderAndPropertiesFromExtras) {
    auto model = Load(SphereGlb({{"shader", "toon_hair"},
                                 {"_Color", {0.9, 0.5, 0.3, 1.0}},
                                 {"_Color2", {0.4, 0.2, 0.1}},
                                 {"_ASEOutlineColor", {0.1, 0.05, 0.02, 1.0}},
                                 {"_OutlineWidth", 2.5},
                                 {"_ShadeStep", 0.45},
                                 {"_Diffuse_ST", {0.25, 0.25, 0.0, 0.75}},
                                 {"note", "not a property"}}));
    ASSERT_TRUE(model);
    const Material* material = model->root().GetComponent<MeshRenderer>()->material();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->name(), "Mtl_Sphere");
    EXPECT_EQ(material->shader(), "toon_hair");
    // The comparison is exact because colours from extras are taken as written. They get no linear
    // to sRGB conversion, unlike the base colour factor in the next test.
    EXPECT_EQ(material->GetColor("_Color"), glm::vec4(0.9f, 0.5f, 0.3f, 1.0f));
    EXPECT_EQ(material->GetColor("_Color2"), glm::vec4(0.4f, 0.2f, 0.1f, 1.0f));  // alpha 1 when left out
    EXPECT_FLOAT_EQ(material->GetFloat("_OutlineWidth"), 2.5f);
    EXPECT_FLOAT_EQ(material->GetFloat("_ShadeStep"), 0.45f);
    // The value of "note" is a string, so it must not turn up as a number that a shader could
    // read.
    EXPECT_FALSE(material->HasFloat("note"));
    // "<texture>_ST" is the texture's scale and offset (a cell of a sheet), not a colour.
    EXPECT_EQ(material->GetTextureScale("_Diffuse"), glm::vec2(0.25f, 0.25f));
    // The four numbers are scale x, scale y, offset x, offset y: {0.25, 0.25, 0, 0.75} picks a
    // quarter-sized cell that starts at 0 across and 0.75 along v.
    EXPECT_EQ(material->GetTextureOffset("_Diffuse"), glm::vec2(0.0f, 0.75f));
    EXPECT_FALSE(material->HasColor("_Diffuse_ST"));
    // A plain renderer: no skin, no blend shapes.
    EXPECT_FALSE(model->root().GetComponent<SkinnedMeshRenderer>());
}

TEST_F(GltfModel, BaseColourFactorIsTheColourWhenExtrasGiveNone) {
    GltfBuilder b;
    b.Material("Plain");
    // A linear 0.2140 becomes 1.055 * 0.2140^(1/2.4) - 0.055, about 0.5, in sRGB. Alpha is not a
    // colour and stays 0.5; run through the same curve it would come out near 0.735 and fail the
    // check below.
    b.model.materials[0].pbrMetallicRoughness.baseColorFactor = {0.2140, 1.0, 0.0, 0.5};  // linear
    AddTriangle(b);
    auto model = Load(b.Glb());
    ASSERT_TRUE(model);
    const Material* material = model->root().GetComponent<MeshRenderer>()->material();
    // With no shader named in extras, the material falls back to "toon".
    EXPECT_EQ(material->shader(), "toon");
    const glm::vec4 color = material->GetColor("_Color");  // as the shaders read colours: sRGB
    EXPECT_NEAR(color.r, 0.5f, 0.002f);
    EXPECT_NEAR(color.g, 1.0f, 0.002f);
    EXPECT_NEAR(color.a, 0.5f, 0.002f);
    // Normals were missing: made from the faces, pointing the way the
    // triangle faces (the file's +z, still +z after the mirror).
    EXPECT_GT(model->meshes()[0]->normals[0].z, 0.99f);
}

// Each case builds a whole model around the same 2 x 2 picture, so the wrap modes are the one
// thing that differs. The last case uses a different mode per axis, which catches U and V being
// swapped or one being used for both.
TEST_F(GltfModel, TexturesTileAsTheirSamplersSay) {
    // No sampler means repeat; a sampler gives each axis its own wrap.
    struct Case {
        int wrapS, wrapT;  // -1: the texture names no sampler
        TextureWrap u, v;
    } cases[] = {
        {-1, -1, TextureWrap::Repeat, TextureWrap::Repeat},
        {TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE, TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE, TextureWrap::Clamp,
         TextureWrap::Clamp},
        {TINYGLTF_TEXTURE_WRAP_REPEAT, TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT, TextureWrap::Repeat,
         TextureWrap::MirroredRepeat},
    };
    auto png = EncodePng(Image(2, 2, 4));
    ASSERT_TRUE(png);
    for (const Case& c : cases) {
        GltfBuilder b;
        b.Material("Floor");
        b.model.materials[0].pbrMetallicRoughness.baseColorTexture.index = 0;
        b.model.textures.push_back({});
        b.model.textures[0].source = b.Picture(*png);
        // The wrap constants are positive, so -1 can stand for "no sampler". The texture's sampler
        // index then keeps tinygltf's default of -1, and the loader has to supply Repeat itself.
        if (c.wrapS >= 0) {
            b.model.samplers.push_back({});
            b.model.samplers[0].wrapS = c.wrapS;
            b.model.samplers[0].wrapT = c.wrapT;
            b.model.textures[0].sampler = 0;
        }
        // Comes after Material(), because the triangle's primitive refers to material 0.
        AddTriangle(b);
        auto model = Load(b.Glb());
        ASSERT_TRUE(model);
        auto texture = model->root().GetComponent<MeshRenderer>()->material()->GetTexture("_Diffuse");
        ASSERT_TRUE(texture) << c.wrapS;
        EXPECT_EQ(texture->wrapU(), c.u) << c.wrapS;
        EXPECT_EQ(texture->wrapV(), c.v) << c.wrapT;
    }
    // A picture made here (an atlas, a render target's copy) stops at its edges.
    EXPECT_EQ(Texture::FromImage(Image(2, 2, 4))->wrapU(), TextureWrap::Clamp);
}

// Two models are used: a quad with morph targets, then a rig built here whose node extras describe
// spring bones and a collider. The extras belong to the node they are written on, so the
// components are looked for on those objects.
TEST_F(GltfModel, BlendShapesKeepTheirNamesAndNodeExtrasMakeSpringBonesAndColliders) {
    auto model = Load(MorphQuadGlb());
    ASSERT_TRUE(model);
    auto* renderer = model->root().GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(renderer);
    // Blend shapes alone are enough to get a SkinnedMeshRenderer. Having that component therefore
    // does not mean there are bones, and code that needs them asks isSkinned().
    EXPECT_FALSE(renderer->isSkinned());
    ASSERT_EQ(renderer->blendShapeCount(), 2);
    EXPECT_EQ(renderer->mesh->GetBlendShapeIndex("Smile"), 0);
    EXPECT_EQ(renderer->mesh->GetBlendShapeIndex("Wide"), 1);
    // An unknown name gives -1, which callers must test for since 0 is a valid index.
    EXPECT_EQ(renderer->mesh->GetBlendShapeIndex("Frown"), -1);

    GltfBuilder b;
    const int hair = b.Node("Hair");
    const int bone = b.Node("HairBone", hair);
    b.Node("HairTip", bone, {0, -0.2f, 0});
    const int collider = b.Node("Collider_Head");
    // The "root" of a chain is the name of a bone, not a node index. The second chain has a
    // stiffness but no root, so there is nothing for it to swing.
    b.model.nodes[std::size_t(hair)].extras = ToGltfValue(
        {{"springBones",
          {{{"root", "HairBone"}, {"stiffness", 0.8}, {"drag", 0.3}, {"gravity", 0.1}, {"radius", 0.03}},
           {{"stiffness", 0.2}}}}});
    b.model.nodes[std::size_t(collider)].extras =
        ToGltfValue({{"collider", {{"radius", 0.12}, {"offset", {0.01, 0.02, 0.03}}}}});
    auto rig = Load(b.Glb());
    ASSERT_TRUE(rig);
    // Hair and Collider_Head are both made without a parent, so neither is the model's root
    // object; both are found beneath it. In the files with one top-level node, that node is the
    // root itself.
    auto* manager = rig->root().Find("Hair")->GetComponent<SpringBoneManager>();
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->chains.size(), 1u);  // the chain without a root is left out
    EXPECT_EQ(manager->chains[0].root, "HairBone");
    EXPECT_FLOAT_EQ(manager->chains[0].stiffness, 0.8f);
    EXPECT_FLOAT_EQ(manager->chains[0].radius, 0.03f);
    auto* sphere = rig->root().Find("Collider_Head")->GetComponent<SpringBoneCollider>();
    ASSERT_TRUE(sphere);
    EXPECT_FLOAT_EQ(sphere->radius, 0.12f);
    EXPECT_EQ(sphere->offset, glm::vec3(-0.01f, 0.02f, 0.03f));  // mirrored like every position
}

// Resource paths are relative to the Resources folder under the content root and leave out the
// extension. A file that is absent and a file that cannot be read both give null, but they differ
// in what is logged.
TEST_F(GltfModel, ResourcesLoadsAGlbByPathOnce) {
    TempDir dir;
    dir.Create("Resources/Item/Hair");
    const auto bytes = StripGlb();
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before anything tries to load it.
    std::ofstream(dir / "Resources/Item/Hair/Strip01.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(dir / "Resources/Item/Hair/Broken.glb", std::ios::binary) << "glTF but not really";
    // The content root is shared state that outlives this test, so the old value is kept and put
    // back at the end.
    const auto previous = Resources::ContentRoot();
    Resources::SetContentRoot(dir.path());
    RegisterModelAssetLoader();

    auto model = Resources::Load<ModelAsset>("Item/Hair/Strip01");
    ASSERT_TRUE(model);
    // The same pointer must come back, which shows the second call was answered from the cache and
    // did not build another template.
    EXPECT_EQ(Resources::Load<ModelAsset>("Item/Hair/Strip01"), model);
    EXPECT_EQ(model->root().name(), "Strip");
    EXPECT_FALSE(Resources::Load<ModelAsset>("Item/Hair/Missing"));
    // Checked before the broken file is tried: a missing file is an ordinary answer and logs no
    // error, while the damaged one must log "Model not loaded" once.
    EXPECT_EQ(ErrorCount(), 0u);
    EXPECT_FALSE(Resources::Load<ModelAsset>("Item/Hair/Broken"));
    EXPECT_EQ(ErrorsWith("Model not loaded"), 1);
    // Drops the cached models, so a later load of the same path does not get the one read from
    // this temporary folder.
    Resources::UnloadAll();
    Resources::SetContentRoot(previous);
}

// Damage that a file can carry, each applied to a good model before writing.
struct Damage {
    const char* what;
    // Changes the parsed model in place; the result is written out again as a GLB, so the loader
    // meets the damage as it would in a real file.
    std::function<void(tinygltf::Model&)> apply;
};

TEST_F(GltfModel, DamagedFilesFailWithAReasonAndNeverCrash) {
    const Damage damages[] = {
        {"an accessor past its view", [](auto& m) { m.accessors[0].count = 5000; }},
        {"a huge count", [](auto& m) { m.accessors[0].count = std::size_t(1) << 40; }},
        {"a view past its buffer", [](auto& m) { m.bufferViews[0].byteLength = 1u << 30; }},
        {"a missing view", [](auto& m) { m.accessors[0].bufferView = 999; }},
        {"an index past the vertices",
         [](auto& m) {
             // This damage is in the binary data and not in the JSON: the first index is
             // overwritten with 4000 while the mesh has 18 vertices. Every accessor and view still
             // fits its buffer, so the index values themselves have to be checked. The write goes
             // to the start of the view, where the index accessor is taken to begin.
             auto& idx = m.accessors[std::size_t(m.meshes[0].primitives[0].indices)];
             auto& view = m.bufferViews[std::size_t(idx.bufferView)];
             std::uint32_t big = 4000;
             std::memcpy(&m.buffers[0].data[view.byteOffset], &big, 4);
         }},
        {"a joint past the skin", [](auto& m) { m.skins[0].joints.pop_back(); }},
        {"a skin with no joints", [](auto& m) { m.skins[0].joints.clear(); }},
        {"a node that is its own child", [](auto& m) { m.nodes[1].children.push_back(1); }},
        {"a cycle",
         [](auto& m) {
             // The nodes then form the loop 1, 2, 3, 1, cut off from root node 0. A walk down from
             // the scene's root would not meet it, so this differs from the self-child case above,
             // which hangs under the root.
             m.nodes[0].children.erase(m.nodes[0].children.begin());  // Bone1 leaves the root...
             m.nodes[3].children.push_back(1);                        // ...and hangs under its own tip
         }},
        {"a child out of range", [](auto& m) { m.nodes[0].children.push_back(77); }},
        {"a mesh out of range", [](auto& m) { m.nodes[4].mesh = 9; }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        GltfBuilder b;
        // The good file is parsed afresh for each case, so damages do not add up and a failure can
        // be put down to the one named in the trace.
        b.model = GltfBuilder::Parse(StripGlb());
        damage.apply(b.model);
        auto model = ModelAsset::LoadBytes(b.Glb(), "damaged");
        // EXPECT and not ASSERT, so one damage that loads does not hide the results of those after
        // it. The error is read only in the failed case, where the result holds one.
        EXPECT_FALSE(model);
        if (!model) {
            EXPECT_FALSE(model.error().empty());
        }
    }
}

// A GLB of one JSON chunk (and no BIN chunk).
std::vector<std::uint8_t> GlbOfJson(std::string json) {
    while (json.size() % 4) json += ' ';
    // The padding has to be in place before the lengths below are taken: GLB chunks are aligned to
    // four bytes, and spaces are harmless at the end of JSON.
    std::vector<std::uint8_t> out;
    // Writes the low byte first, as GLB wants, whatever the byte order of the machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    u32(0x46546C67);  // "glTF"
    u32(2);
    // The total counts the 12-byte file header, the 8-byte chunk header and the padded text. The
    // 46 characters of the minVersion file used below become 48, giving 68; the chunk length after
    // it is just the 48.
    u32(std::uint32_t(12 + 8 + json.size()));
    u32(std::uint32_t(json.size()));
    u32(0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    return out;
}

// Unlike the damage test, this one pins down the message: each refusal must name the offending
// item, so a file refused for some other reason does not pass.
TEST_F(GltfModel, FilesThatGltfSaysToRefuseAreRefusedWithTheReason) {
    struct Refusal {
        const char* what;
        std::function<void(tinygltf::Model&)> apply;
        const char* reason;  // in the error
    };
    // Some of these spoil parts that nothing draws with, such as an extra skin that no node uses.
    // References are checked across the file and not just where the scene leads.
    const Refusal refusals[] = {
        {"an extension it cannot be read without",
         [](auto& m) {
             m.extensionsUsed = {"KHR_draco_mesh_compression"};
             m.extensionsRequired = {"KHR_draco_mesh_compression"};
         },
         "requires extensions that are not supported: KHR_draco_mesh_compression"},
        {"another major version", [](auto& m) { m.asset.version = "3.0"; }, "glTF version \"3.0\""},
        {"a default scene out of range", [](auto& m) { m.defaultScene = 4; },
         "names scene 4; the file has 1"},
        {"a scene node out of range", [](auto& m) { m.scenes[0].nodes.push_back(40); }, "names node 40"},
        // Read, each would free the same root twice.
        {"a scene naming a node twice", [](auto& m) { m.scenes[0].nodes.push_back(0); },
         "names node 0 twice"},
        {"a scene root that is a child", [](auto& m) { m.scenes[0].nodes.push_back(1); },
         "names node 1, another node's child, as a root"},
        {"a material out of range", [](auto& m) { m.meshes[0].primitives[0].material = 3; },
         "names material 3; the file has 1"},
        {"a texture out of range",
         [](auto& m) { m.materials[0].pbrMetallicRoughness.baseColorTexture.index = 2; }, "names texture 2"},
        {"an image out of range",
         [](auto& m) {
             m.textures.push_back({});
             m.textures[0].source = 5;
         },
         "names image 5"},
        {"a sampler out of range",
         [](auto& m) {
             // The source is left unset, so the sampler is the one bad reference in this texture
             // and the error has to be about it.
             m.textures.push_back({});
             m.textures[0].sampler = 1;
         },
         "names sampler 1"},
        {"a skin out of range", [](auto& m) { m.nodes[4].skin = 7; }, "names skin 7"},
        {"a skeleton out of range", [](auto& m) { m.skins[0].skeleton = 99; }, "names skeleton node 99"},
        {"an unused skin's joint out of range",
         [](auto& m) { m.skins.push_back({}), m.skins[1].joints = {50}; }, "names joint node 50"},
        {"a clip's node out of range", [](auto& m) { m.animations[0].channels[0].target_node = 30; },
         "names node 30"},
        {"a clip's sampler out of range", [](auto& m) { m.animations[1].channels[0].sampler = 6; },
         "names sampler 6"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        GltfBuilder b;
        b.model = GltfBuilder::Parse(StripGlb());
        refusal.apply(b.model);
        auto model = ModelAsset::LoadBytes(b.Glb(), "fixture");
        ASSERT_FALSE(model);
        EXPECT_NE(model.error().find(refusal.reason), std::string::npos) << model.error();
        EXPECT_NE(model.error().find("refused"), std::string::npos) << model.error();
    }

    // A minimum version (which the writer here does not write).
    auto newer =
        ModelAsset::LoadBytes(GlbOfJson(R"({"asset":{"version":"2.0","minVersion":"2.1"}})"), "newer");
    ASSERT_FALSE(newer);
    EXPECT_NE(newer.error().find("needs glTF 2.1 or later"), std::string::npos) << newer.error();

    // The container's own version, in its header.
    auto glb = StripGlb();
    // Loading the untouched bytes first shows that the refusal below comes from the single byte
    // changed next.
    ASSERT_TRUE(ModelAsset::LoadBytes(glb, "version 2"));
    // Bytes 0 to 3 are the magic and 4 to 7 the version, low byte first, so this turns version 2
    // into version 1.
    glb[4] = 1;
    auto old = ModelAsset::LoadBytes(glb, "version 1");
    ASSERT_FALSE(old);
    EXPECT_NE(old.error().find("version 1; only version 2 is read"), std::string::npos) << old.error();

    // Through Resources the refusal is one logged error, and nothing is loaded.
    TempDir dir;
    dir.Create("Resources/Item");
    // The bytes written here still carry the version 1 header set above.
    std::ofstream(dir / "Resources/Item/Old.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(glb.data()), std::streamsize(glb.size()));
    const auto previous = Resources::ContentRoot();
    Resources::SetContentRoot(dir.path());
    RegisterModelAssetLoader();
    EXPECT_FALSE(Resources::Load<ModelAsset>("Item/Old"));
    EXPECT_EQ(ErrorsWith("only version 2 is read"), 1);
    Resources::UnloadAll();
    Resources::SetContentRoot(previous);
}

TEST_F(GltfModel, JpegTexturesAreDecodedLikePngs) {
    // Left half orange, right half blue, 16 x 8.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool left = x < 8;
            pixels.insert(pixels.end(), {std::uint8_t(left ? 230 : 20), std::uint8_t(left ? 120 : 60),
                                         std::uint8_t(left ? 20 : 210)});
        }
    const auto jpeg = GltfBuilder::Jpeg(16, 8, 3, pixels);
    // Makes sure that cutting to 40 bytes below really shortens the picture; on a smaller one,
    // resize would pad it with zeros.
    ASSERT_GT(jpeg.size(), 100u);
    ASSERT_EQ(jpeg[0], 0xff);
    ASSERT_EQ(jpeg[1], 0xd8);

    // The good picture, then damaged ones: those are left out with a
    // warning, and the model still loads.
    auto cut = jpeg;
    cut.resize(40);
    auto huge = jpeg;
    // The search starts after the two-byte start marker, and the bound keeps the writes at i + 5
    // and i + 6 inside the data.
    for (std::size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xff && huge[i + 1] == 0xc0) {  // the frame header: 20000 rows
            // After the two marker bytes come two of length and one of precision, so the height
            // sits at i + 5, high byte first: 0x4e20 is 78 * 256 + 32 = 20000. The compressed data
            // still covers just 8 rows.
            huge[i + 5] = 0x4e, huge[i + 6] = 0x20;
            break;
        }
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool decoded;
    } cases[] = {{"a JPEG", jpeg, true}, {"a cut JPEG", cut, false}, {"a JPEG of 20000 rows", huge, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings are counted per case. Without this the last case would also see the warning of
        // the one before it and count 2.
        ClearLog();
        GltfBuilder b;
        b.Material("Photo");
        b.model.materials[0].pbrMetallicRoughness.baseColorTexture.index = 0;
        b.model.textures.push_back({});
        b.model.textures[0].source = b.Picture(c.bytes, "image/jpeg");
        AddTriangle(b);
        auto model = Load(b.Glb());
        ASSERT_TRUE(model);
        auto texture = model->root().GetComponent<MeshRenderer>()->material()->GetTexture("_Diffuse");
        EXPECT_EQ(bool(texture), c.decoded);
        EXPECT_EQ(WarningsWith("image 0 is left out"), c.decoded ? 0 : 1);
        // The damaged pictures have no texture to look into, and their cases end here.
        if (!texture) continue;
        ASSERT_TRUE(texture->image());
        const Image& image = *texture->image();
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 8);
        // The JPEG has three channels; the decoded image has four, with alpha filled in as 255,
        // which the check below also requires.
        ASSERT_EQ(image.channels, 4);
        // JPEG is lossy, so colours may be off by up to 15 per channel. The sampled columns, 2 and
        // 13, lie well away from the edge between columns 7 and 8, where the two halves can bleed
        // into each other.
        auto near = [](const std::uint8_t* p, int r, int g, int b) {
            return std::abs(p[0] - r) < 16 && std::abs(p[1] - g) < 16 && std::abs(p[2] - b) < 16 &&
                   p[3] == 255;
        };
        EXPECT_TRUE(near(image.Pixel(2, 3), 230, 120, 20));
        EXPECT_TRUE(near(image.Pixel(13, 3), 20, 60, 210));
    }
}

TEST_F(GltfModel, EachPrimitiveCarriesTheUvSetItsTextureNames) {
    // One mesh, two triangles: the first's material samples TEXCOORD_1, the
    // second's TEXCOORD_0; a third names a set its primitive lacks.
    auto png = EncodePng(Image(2, 2, 4));
    ASSERT_TRUE(png);
    GltfBuilder b;
    b.model.textures.push_back({});
    b.model.textures[0].source = b.Picture(*png);
    // Materials 0, 1 and 2 read sets 1, 0 and 3, and primitive p below uses material p. Starting
    // with set 1 means a loader that takes TEXCOORD_0 for the whole mesh fails on the first
    // vertex.
    for (int set : {1, 0, 3}) {
        const int material = b.Material(fmt::format("UvSet{}", set));
        b.model.materials[std::size_t(material)].pbrMetallicRoughness.baseColorTexture.index = 0;
        b.model.materials[std::size_t(material)].pbrMetallicRoughness.baseColorTexture.texCoord = set;
    }
    std::vector<tinygltf::Primitive> primitives;
    for (int p = 0; p < 3; ++p)
        primitives.push_back(
            GltfBuilder::Triangles({{"POSITION", b.Vec3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})},
                                    {"TEXCOORD_0", b.Vec2({{0.0f, 0.0f}, {0.1f, 0.0f}, {0.0f, 0.1f}})},
                                    {"TEXCOORD_1", b.Vec2({{0.5f, 0.25f}, {1.0f, 0.25f}, {0.5f, 0.75f}})}},
                                   b.Indices({0, 1, 2}), p));
    const int mesh = b.Mesh("Sets", primitives);
    b.model.nodes[std::size_t(b.Node("Sets"))].mesh = mesh;
    auto model = Load(b.Glb());
    ASSERT_TRUE(model);
    // The three primitives are merged into one mesh with three vertices each: entries 0 to 2 come
    // from the first, 3 to 5 from the second and 6 to 8 from the third.
    const auto& uvs = model->meshes()[0]->uvs;
    ASSERT_EQ(uvs.size(), 9u);
    // v is flipped on the way in (origin bottom-left).
    EXPECT_EQ(uvs[0], glm::vec2(0.5f, 0.75f));
    // The file's (1.0, 0.25) becomes (1.0, 1 - 0.25). For entry 4 below, (0.1, 0) from TEXCOORD_0
    // becomes (0.1, 1).
    EXPECT_EQ(uvs[1], glm::vec2(1.0f, 0.75f));
    EXPECT_EQ(uvs[2], glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(uvs[4], glm::vec2(0.1f, 1.0f));
    EXPECT_EQ(uvs[7], glm::vec2(0.1f, 1.0f));  // TEXCOORD_3 is missing: the first set
    EXPECT_EQ(WarningsWith("reads TEXCOORD_3, which it lacks"), 1);
    auto* renderer = model->root().GetComponent<MeshRenderer>();
    ASSERT_EQ(renderer->materials.size(), 3u);
    EXPECT_EQ(renderer->materials[0]->name(), "UvSet1");
}

TEST_F(GltfModel, BuffersAndImagesInOtherFilesAreNeverRead) {
    // Both files exist and are good: were they followed, the buffer would
    // load and the material would get its texture.
    TempDir dir;
    dir.Create();
    // Sixteen bytes, the same as the byteLength given below, so a wrong size cannot be the cause
    // of the failure.
    std::ofstream(dir / "secret.bin", std::ios::binary) << "0123456789abcdef";
    Image pixels(2, 2, 4);
    ASSERT_TRUE(SavePngFile(dir / "secret.png", pixels));

    auto buffer = ModelAsset::LoadBytes(
        GlbOfJson(fmt::format(R"({{"asset":{{"version":"2.0"}},"buffers":[{{"uri":"{}","byteLength":16}}]}})",
                              (dir / "secret.bin").string())),
        "outside");
    // A buffer that cannot be had fails the whole load, since the geometry would live in it; a
    // picture, tried next, costs the material its texture and nothing more.
    EXPECT_FALSE(buffer);

    GltfBuilder b;
    b.Material("Textured");
    b.model.materials[0].pbrMetallicRoughness.baseColorTexture.index = 0;
    b.model.textures.push_back({});
    b.model.textures[0].source = 0;
    b.model.images.push_back({});
    b.model.images[0].uri = (dir / "secret.png").string();
    AddTriangle(b);
    auto image = ModelAsset::LoadBytes(b.Glb(), "outside");
    ASSERT_TRUE(image) << image.error();  // the picture is left out; the model loads
    EXPECT_FALSE((*image)->root().GetComponent<MeshRenderer>()->material()->GetTexture("_Diffuse"));
}

TEST_F(GltfModel, EveryTruncationOfAGoodFileFailsCleanly) {
    const auto good = StripGlb();
    ASSERT_TRUE(ModelAsset::LoadBytes(good, "whole"));
    int loaded = 0;
    // Runs from the empty file to one byte short of the whole, which is checked above. Each length
    // is loaded from scratch, so the time grows quickly with the size of the fixture.
    for (std::size_t size = 0; size < good.size(); ++size) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        if (ModelAsset::LoadBytes(cut, "cut")) ++loaded;
    }
    EXPECT_EQ(loaded, 0);
    // Not glTF at all.
    for (std::string text : {std::string(), std::string("glTF"),
                             std::string("{\"asset\":{\"version\":\"2.0\"}}"), std::string(64, '\xff')}) {
        // The third text is a valid glTF document in its JSON form, and it is turned down too:
        // LoadBytes takes the binary container.
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        EXPECT_FALSE(ModelAsset::LoadBytes(bytes, "junk"));
    }
}

}  // namespace
