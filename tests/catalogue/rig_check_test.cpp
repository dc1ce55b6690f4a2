// The rig and picture checks of the catalogue checker: the shipped content
// passes, and a small content root names each way the character, a skeleton
// copy or a picture can fall short.
#include "tools/catalog/rig_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "catalogue/style_db.h"
#include "engine/media/png.h"
#include "engine/render/render_assets.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "support/gltf_builder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Points the global content root at `root`, runs the rig and picture check, and unloads again so
// that no table or model carries over to the next call. The model loader is needed because the
// skeletons are read from GLB files.
std::vector<CatalogProblem> CheckAt(const fs::path& root) {
    engine::Resources::SetContentRoot(root);
    engine::RegisterRenderAssetLoaders();
    engine::RegisterModelAssetLoader();
    StyleDB::LoadDB();
    auto problems = CheckRigAndPictures();
    StyleDB::UnloadDB();
    engine::Resources::UnloadAll();
    return problems;
}

// A skinned triangle on the skeleton root > Hips > Spine > (Neck | Arm) of
// `bones`, each bone given as {name, parent name}; the root is named `rootName`.
std::vector<std::uint8_t> Rigged(const std::string& rootName,
                                 const std::vector<std::pair<std::string, std::string>>& bones) {
    test_support::GltfBuilder b;
    const int root = b.Node(rootName);
    // The empty name stands for the root, so a bone with parent "" hangs directly under it.
    // Parents must come before their children in `bones`: at() throws for a name not yet added.
    std::map<std::string, int> nodes{{"", root}};
    std::vector<int> joints;
    for (const auto& [name, parent] : bones) {
        nodes[name] = b.Node(name, nodes.at(parent), {0, 0.1f, 0});
        joints.push_back(nodes[name]);
    }
    const int meshNode = b.Node(rootName + "_Mesh", root);
    const int material = b.Material("Mtl_" + rootName, {{"shader", "toon"}});
    // All vertices follow joint 0, the first bone listed, so `bones` must hold at least one entry.
    b.model.nodes[std::size_t(meshNode)].mesh =
        b.Mesh(rootName + "_Mesh", {test_support::GltfBuilder::Triangles(
                                       {{"POSITION", b.Vec3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})},
                                        {"JOINTS_0", b.Joints({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}})},
                                        {"WEIGHTS_0", b.Vec4({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}})}},
                                       b.Indices({0, 1, 2}), material)});
    b.model.nodes[std::size_t(meshNode)].skin =
        b.Skin(joints, std::vector<glm::mat4>(joints.size(), glm::mat4(1)));
    return b.Glb();
}

// Creates the folders first, since opening an ofstream does not, and writes in binary so the bytes
// stay as built.
void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A full item row without a linked item; the index and type reappear in the messages, as in
// "shirts 2".
nlohmann::json ItemRow(int index, const char* type, const char* prefab, const char* tex) {
    return {{"index", index},  {"order", index},   {"prefab_name", prefab},
            {"tex_name", tex}, {"icon_name", "i"}, {"type", type},
            {"offset_y", 0.0}, {"add_type_1", ""}, {"add_index_1", -1}};
}

}  // namespace

TEST(RigCheck, TheShippedCharacterWardrobeAndPicturesFitTogether) {
    // The character model may be absent from a checkout, and then the test is skipped instead of
    // failing.
    if (!fs::exists(fs::path(VORNIKA_CONTENT_ROOT) / "Resources/Character/Girl 01.glb"))
        GTEST_SKIP() << "the character is not built";
    for (auto& p : CheckAt(VORNIKA_CONTENT_ROOT)) ADD_FAILURE() << p.table << ": " << p.what;
}

TEST(RigCheck, MissingBindingsMovedBonesAndWrongPicturesAreNamed) {
    test_support::TempDir temp;
    const auto resources = temp.Create("Resources");
    // The character's skeleton is the reference that the skeleton copies in the garments are
    // compared with.
    const std::vector<std::pair<std::string, std::string>> skeleton = {
        {"Hips", ""}, {"Spine", "Hips"}, {"Neck", "Spine"}, {"Arm", "Spine"}};
    WriteBytes(resources / "Character/Girl 01.glb", Rigged("Girl 01", skeleton));
    // Of the paths bound here, baseBody and hairTarget exist in the model, while the hand, the
    // collider and the head bone do not. The head bone sits in a component of a child object, so
    // the check has to go down into children as well. Its path starts from the prefab's own name
    // and the others from "./", yet the messages give all of them relative to the model's root, as
    // in "Hips/Head".
    std::ofstream(resources / "Character/Girl 01.prefab.json") << nlohmann::json{
        {"name", "Girl 01"},
        {"model", "Character/Girl 01"},
        {"components",
         {{{"type", "ModelHandler"},
           {"baseBody", "./Girl 01"},
           {"hairTarget", "./Girl 01/Hips/Spine/Neck"},
           {"leftHand", "./Girl 01/Hips/Spine/Arm/LeftHand"},
           {"CollidersForPhysics", {"./Girl 01/Hips/Collider_Hips"}}}}},
        {"children", {{{"name", "LookAt"}, {"components", {{{"headBone", "Girl 01/Girl 01/Hips/Head"}}}}}}}};

    // A top as it should be (and a spring bone of its own), one without the
    // arm, one whose neck hangs under the hips.
    WriteBytes(
        resources / "Item/Cloths/Shirt_Good.glb",
        Rigged("Shirt_Good",
               {{"Hips", ""}, {"Spine", "Hips"}, {"Neck", "Spine"}, {"Arm", "Spine"}, {"Ribbon", "Neck"}}));
    // Leaves out one bone of the character. Shirt_Good has a bone too many instead, and only the
    // lack is an error.
    WriteBytes(resources / "Item/Cloths/Shirt_NoArm.glb",
               Rigged("Shirt_NoArm", {{"Hips", ""}, {"Spine", "Hips"}, {"Neck", "Spine"}}));
    // Has every bone name the character has, so comparing names would find nothing; only the
    // parent of Neck differs, Hips instead of Spine.
    WriteBytes(resources / "Item/Cloths/Shirt_Moved.glb",
               Rigged("Shirt_Moved", {{"Hips", ""}, {"Spine", "Hips"}, {"Neck", "Hips"}, {"Arm", "Spine"}}));
    // ASSERT_TRUE returns from the function it stands in, which works here because the lambda
    // returns void. A failed save therefore ends the lambda and marks the test as failed, but does
    // not leave the test.
    auto png = [&](const char* name, int w, int h, int channels) {
        ASSERT_TRUE(engine::SavePngFile(resources / "Item/Makeup" / name, engine::Image(w, h, channels)));
    };
    // One eyebrow has the expected 512 x 128. The square one is wrong in size only, and the lens
    // has three channels, so it lacks alpha.
    png("Tex_Brow_Good.png", 512, 128, 4);
    png("Tex_Brow_Square.png", 512, 512, 4);
    png("Tex_Lens_Opaque.png", 1024, 1024, 3);

    fs::create_directories(resources / "DB");
    // Row 4 names a garment that is never written, to show that this check passes over a missing
    // file.
    std::ofstream(resources / "DB/cloths.json")
        << nlohmann::json::array(
               {ItemRow(1, "shirts", "Shirt_Good", ""), ItemRow(2, "shirts", "Shirt_NoArm", ""),
                ItemRow(3, "shirts", "Shirt_Moved", ""), ItemRow(4, "shirts", "Shirt_Gone", "")})
               .dump();
    std::ofstream(resources / "DB/makeup.json")
        << nlohmann::json::array({ItemRow(10, "eyebrow", "", "Tex_Brow_Good"),
                                  ItemRow(11, "eyebrow", "", "Tex_Brow_Square"),
                                  ItemRow(12, "lens", "", "Tex_Lens_Opaque")})
               .dump();

    std::string all;
    for (auto& p : CheckAt(temp.path())) all += p.table + ": " + p.what + "\n";
    EXPECT_NE(all.find("Character/Girl 01: has no \"Hips/Spine/Arm/LeftHand\""), std::string::npos) << all;
    EXPECT_NE(all.find("has no \"Hips/Collider_Hips\""), std::string::npos) << all;
    EXPECT_NE(all.find("has no \"Hips/Head\""), std::string::npos) << all;
    // The closing quote ties the search to the whole path as the messages print it, so this
    // binding must not be reported as missing.
    EXPECT_EQ(all.find("Hips/Spine/Neck\""), std::string::npos) << all;
    EXPECT_NE(all.find("shirts 2: Item/Cloths/Shirt_NoArm: its skeleton copy lacks Arm"), std::string::npos)
        << all;
    // The searched text stops at "hang", so the rest of the message may change without failing the
    // test.
    EXPECT_NE(all.find("shirts 3: Item/Cloths/Shirt_Moved: in its skeleton copy Neck hang"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("eyebrow 11: Item/Makeup/Tex_Brow_Square is 512x512, not 512x128"), std::string::npos)
        << all;
    EXPECT_NE(all.find("lens 12: Item/Makeup/Tex_Lens_Opaque is RGB, not RGBA"), std::string::npos) << all;
    // The good ones pass; a missing asset is the asset check's to name.
    EXPECT_EQ(all.find("Shirt_Good"), std::string::npos) << all;
    EXPECT_EQ(all.find("Tex_Brow_Good"), std::string::npos) << all;
    EXPECT_EQ(all.find("Shirt_Gone"), std::string::npos) << all;
}
