// The catalogue checker passes the shipped content and names the rows that
// break its promises.
#include "tools/catalog/catalog_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "catalogue/style_db.h"
#include "engine/animation/animator_controller.h"
#include "engine/media/png.h"
#include "engine/render/render_assets.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "support/gltf_builder.h"
#include "support/temp_dir.h"
#include "tools/catalog/asset_check.h"

namespace {

// Runs one whole check against `root` and leaves nothing loaded behind it. The problems are
// collected before the tables and assets are unloaded, so a later test can set another content
// root without meeting what this one loaded.
std::vector<CatalogProblem> CheckAt(const std::filesystem::path& root) {
    engine::Resources::SetContentRoot(root);
    engine::RegisterRenderAssetLoaders();
    StyleDB::LoadDB();
    auto problems = CheckCatalog();
    StyleDB::UnloadDB();
    engine::Resources::UnloadAll();
    return problems;
}

// Rewrites one JSON table in place. The reading stream is a temporary that closes at the end of
// its statement, before the same file is opened again and truncated. Text that does not parse
// throws first and leaves the file as it was.
void Edit(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json rows = nlohmann::json::parse(std::ifstream(file));
    change(rows);
    std::ofstream(file) << rows.dump();
}

}  // namespace

// Runs the same steps as CheckAt, but hands CheckCatalog the set of pending rows, which CheckAt
// leaves out.
TEST(CatalogCheck, TheShippedCatalogueKeepsItsPromises) {
    // As the build checks it: a row whose asset is still to be made has no icon yet.
    std::vector<CatalogProblem> unused;
    std::set<std::pair<std::string, std::string>> pendingRows;
    // Type and name together make the key, so equal names under two types stay apart and a row
    // listed twice counts once. Remarks about the list itself go to `unused`; this test judges the
    // tables alone.
    for (const PendingAsset& row : ReadPendingAssets(VORNIKA_PENDING_ASSETS, unused))
        pendingRows.insert({row.type, row.name});
    engine::Resources::SetContentRoot(VORNIKA_CONTENT_ROOT);
    engine::RegisterRenderAssetLoaders();
    StyleDB::LoadDB();
    auto problems = CheckCatalog(pendingRows);
    StyleDB::UnloadDB();
    engine::Resources::UnloadAll();
    // ADD_FAILURE does not stop the test, so a single run lists every broken row.
    for (auto& p : problems) ADD_FAILURE() << p.table << ": " << p.what;
}

// Starts from a copy of the shipped tables and breaks chosen rows, so the row numbers below are
// positions in the shipped files. The edits must touch the copy only.
TEST(CatalogCheck, BrokenLinksIconsSpritesAndIndicesAreNamed) {
    test_support::TempDir temp;
    // The content root is the folder that holds "Resources", hence the step back up to the parent.
    const auto root = temp.Create("Resources").parent_path();
    for (const char* dir : {"DB", "UI"})
        std::filesystem::copy(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources" / dir,
                              root / "Resources" / dir, std::filesystem::copy_options::recursive);
    auto db = root / "Resources/DB";
    // Row 0 links to an item number that must not exist in the shipped tables, and row 1 names an
    // icon without a file. Two different rows keep the two reports apart.
    Edit(db / "cloths.json", [](nlohmann::json& rows) {
        rows[0]["add_type_1"] = "neck_kara";
        rows[0]["add_index_1"] = 9999;
        rows[1]["icon_name"] = "icon_nowhere";
    });
    Edit(db / "category.json", [](nlohmann::json& rows) { rows[0]["select_img"] = "Btn_Nowhere"; });
    // Each row breaks one limit in one of its two camera sets. The reports give the distance
    // without its sign, so a z of -25 reads as 25. Row 2 keeps its distance and fails by its lens
    // alone.
    Edit(db / "camera.json", [](nlohmann::json& rows) {
        rows[0]["pos_z1"] = -25.0;  // beyond the pinch's 18
        rows[1]["pos_z2"] = -4.0;   // inside its 4.8
        rows[2]["fov2"] = 170.0;
    });
    // Row 1 carries an index that is not its position in the table. Rows 2 and 3 differ by one
    // digit: three hex digits are a colour, two are not.
    Edit(db / "Palette.json", [](nlohmann::json& rows) {
        rows[1]["index"] = 7;
        rows[2]["ui_color"] = "#f80";  // a short form: fine
        rows[3]["hair_color"] = "#f8";
    });

    // One string holds the whole report, so the searches do not depend on the order of the
    // problems and a failed search prints everything that was found.
    std::string all;
    for (auto& p : CheckAt(root)) all += p.table + ": " + p.what + "\n";
    EXPECT_NE(all.find("linked item neck_kara 9999 does not exist"), std::string::npos) << all;
    EXPECT_NE(all.find("icon icon_nowhere"), std::string::npos) << all;
    EXPECT_NE(all.find("sprite Btn_Nowhere"), std::string::npos) << all;
    EXPECT_NE(all.find("DB/Palette: row 1 has index 7"), std::string::npos) << all;
    EXPECT_NE(all.find("DB/Palette: row 3: colour \"#f8\" does not parse"), std::string::npos) << all;
    // The accepted short colour must not be reported. The search above includes the closing quote
    // after #f8, so neither text can be mistaken for the other.
    EXPECT_EQ(all.find("#f80"), std::string::npos) << all;
    // The first two texts stop at the decimal point, which leaves the number of printed decimals
    // open.
    for (const char* row : {"DB/camera: row 0 set 1: distance 25.", "DB/camera: row 1 set 2: distance 4.",
                            "DB/camera: row 2 set 2: distance 8.10 (the pinch keeps 4.8 to 18) or lens 170"})
        EXPECT_NE(all.find(row), std::string::npos) << row << "\n" << all;
    // A row that was not edited must stay out of the report, or the check would be flagging sound
    // rows as well.
    EXPECT_EQ(all.find("DB/camera: row 3"), std::string::npos) << all;
}

namespace {

// A garment as the content pipeline makes one: a skinned triangle on its own
// copy of the skeleton ("Hips", and "Head" above it when `withHead`).
std::vector<std::uint8_t> GarmentGlb(bool withHead) {
    // Builds the node tree Garment, with Hips and Garment_Mesh below it, and Head below Hips on
    // request. All three vertices hang on joint 0, the hips, with full weight, so the two variants
    // have the same triangle and differ only in the skeleton.
    test_support::GltfBuilder b;
    const int root = b.Node("Garment");
    const int hips = b.Node("Hips", root);
    std::vector<int> joints{hips};
    if (withHead) joints.push_back(b.Node("Head", hips, {0, 1, 0}));
    const int meshNode = b.Node("Garment_Mesh", root);
    const int material = b.Material("Mtl_Garment", {{"shader", "toon"}});
    const int mesh =
        b.Mesh("Garment_Mesh", {test_support::GltfBuilder::Triangles(
                                   {{"POSITION", b.Vec3({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})},
                                    {"JOINTS_0", b.Joints({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}})},
                                    {"WEIGHTS_0", b.Vec4({{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}})}},
                                   b.Indices({0, 1, 2}), material)});
    // The node was made before its mesh and skin existed, so both are attached to it afterwards by
    // index.
    b.model.nodes[std::size_t(meshNode)].mesh = mesh;
    // A glTF skin pairs its inverse bind matrices with its joints one to one, so the count follows
    // `joints`, with or without the head.
    std::vector<glm::mat4> inverseBind(joints.size(), glm::mat4(1.0f));
    b.model.nodes[std::size_t(meshNode)].skin = b.Skin(joints, inverseBind);
    return b.Glb();
}

// An output stream does not create folders, so they are made first. Binary mode keeps newline
// translation away from the model's bytes.
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// One catalogue of two tops, two pictures and a pose, against content that
// has some of the assets: each way a row's asset can fail is named, pending
// rows are listed and not failed, and the pending list must stay true.
TEST(CatalogAssets, MissingBrokenAndPendingAssetsAreToldApart) {
    test_support::TempDir temp;
    const auto resources = temp.Create("Resources");
    const auto db = resources / "DB";
    std::filesystem::create_directories(db);
    // One row shape serves all three tables; a row names either a prefab or a texture.
    auto row = [](int index, const char* type, const char* prefab, const char* tex) {
        return nlohmann::json{{"index", index},  {"order", index},   {"prefab_name", prefab},
                              {"tex_name", tex}, {"icon_name", "i"}, {"type", type},
                              {"offset_y", 0.0}, {"add_type_1", ""}, {"add_index_1", -1}};
    };
    // One top for each outcome: 1 is complete, 2 lacks the head, 3 has no file but is listed as
    // pending, 4 has no file and is not listed.
    std::ofstream(db / "cloths.json")
        << nlohmann::json::array({row(1, "shirts", "Shirt_Good", ""), row(2, "shirts", "Shirt_NoHead", ""),
                                  row(3, "shirts", "Shirt_Pending", ""),
                                  row(4, "shirts", "Shirt_Missing", "")})
               .dump();
    std::ofstream(db / "makeup.json") << nlohmann::json::array({row(10, "eyebrow", "", "Tex_Brow_Fake"),
                                                                row(11, "eyebrow", "", "Tex_Brow_Listed")})
                                             .dump();
    std::ofstream(db / "animation.json")
        << nlohmann::json::array({row(0, "animation", "Idle01", ""), row(1, "animation", "Dance01", "")})
               .dump();

    WriteBytes(resources / "Item/Cloths/Shirt_Good.glb", GarmentGlb(true));
    WriteBytes(resources / "Item/Cloths/Shirt_NoHead.glb", GarmentGlb(false));
    ASSERT_TRUE(engine::SavePngFile(resources / "Item/Makeup/Tex_Brow_Listed.png", engine::Image(2, 2, 4)));
    // The file exists but does not decode, which must be told apart from a missing file.
    std::ofstream(resources / "Item/Makeup/Tex_Brow_Fake.png") << "not a picture";
    std::filesystem::create_directories(resources / "Character");
    std::ofstream(resources / "Character/Girl 01 Animator.json")
        << R"({"parameters": {"Blend": 0}, "layers": [{"name": "Base Layer", "states": [{"name": "Idle01", "clip": "Idle01"}]}]})";
    std::ofstream(temp / "pending.txt")
        << "# still to be made\nshirts Shirt_Pending\neyebrow Tex_Brow_Listed\nbad line here\n";

    // The asset check opens models and the animator controller too, so it needs two more loaders
    // registered than CheckAt does.
    engine::Resources::SetContentRoot(temp.path());
    engine::RegisterRenderAssetLoaders();
    engine::RegisterModelAssetLoader();
    engine::RegisterAnimationAssetLoaders();
    StyleDB::LoadDB();
    std::vector<CatalogProblem> listProblems;
    const auto pending = ReadPendingAssets(temp / "pending.txt", listProblems);
    const AssetReport report = CheckCatalogAssets(pending);
    StyleDB::UnloadDB();
    engine::Resources::UnloadAll();

    // Stops here on any other count, because the next line reads element 0. These remarks are kept
    // apart from the report's own problems and are not part of the five counted below.
    ASSERT_EQ(listProblems.size(), 1u);
    EXPECT_NE(listProblems[0].what.find(":4: not \"type name\""), std::string::npos) << listProblems[0].what;

    std::string all;
    for (auto& p : report.problems) all += p.table + ": " + p.what + "\n";
    EXPECT_EQ(all.find("Shirt_Good"), std::string::npos) << all;
    EXPECT_NE(all.find("shirts 2: Item/Cloths/Shirt_NoHead: a top needs the object \"Head\""),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("shirts 4: Item/Cloths/Shirt_Missing is missing"), std::string::npos) << all;
    EXPECT_EQ(all.find("Shirt_Pending"), std::string::npos) << all;
    EXPECT_NE(all.find("eyebrow 10: Item/Makeup/Tex_Brow_Fake is not a picture"), std::string::npos) << all;
    EXPECT_NE(all.find("eyebrow 11: Item/Makeup/Tex_Brow_Listed is there but listed as pending"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("animation 1: Dance01 is not a state of Character/Girl 01 Animator"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("Idle01"), std::string::npos) << all;
    // The five are tops 2 and 4, eyebrows 10 and 11 and animation 1. The exact count catches an
    // extra problem that none of the searches above looks for.
    EXPECT_EQ(report.problems.size(), 5u) << all;
    ASSERT_EQ(report.pending.size(), 1u);
    EXPECT_EQ(report.pending[0].name, "Shirt_Pending");
    EXPECT_EQ(report.checked, 4);
}
