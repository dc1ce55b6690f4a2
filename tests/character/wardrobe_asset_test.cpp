// Checks of the built wardrobe (tools/content/build_garments.py) against what
// model assembly and colour application expect of it: the items the
// catalogue names as defaults or special cases exist where the resource
// folders say, every model rides on its own copy of the character's rig in
// the same rest pose, tops carry the one "Head" and their copy of the upper
// body, socks their copy of the lower body, and the underwear pictures cover
// only part of the body. Skipped when the models are not built
// (VORNIKA_BUILD_MODELS=OFF).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/media/png.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The content root is a string set when the tests are compiled. kCharacter below is built from
// this path, so the order of the two lines matters: globals in one source file are initialised
// from top to bottom.
const fs::path kResources = fs::path(VORNIKA_CONTENT_ROOT) / "Resources";
const fs::path kCharacter = kResources / "Character" / "Girl 01.glb";

// The resource folder of each type in this wardrobe (model assembly's table).
const std::map<std::string, std::string> kFolder = {{"shirts", "Cloths"}, {"onepiece", "Cloths"},
                                                    {"skirts", "Cloths"}, {"socks", "Cloths"},
                                                    {"shoes", "Cloths"},  {"neck_kara", "AttachItem"}};

// A file that cannot be opened reads as empty, and parsing empty text throws, so a missing table
// stops the test with an error instead of looking like a table with no rows.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// Reads the JSON part of a binary glTF file and answers questions about its nodes and materials.
// Vertex data is not loaded; counts come from the accessors. Nodes are named by their index, with
// -1 for none.
struct Glb {
    json doc;

    // A .glb begins with a 12-byte header, then the first chunk's length (4 bytes), its type (4
    // bytes) and, from byte 20, its JSON text. A length of 1000 therefore needs a file of at least
    // 1020 bytes. A shorter file leaves `doc` null.
    static Glb Load(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Glb glb;
        std::uint32_t length = 0;
        if (bytes.size() >= 20) std::memcpy(&length, &bytes[12], 4);
        if (bytes.size() >= 20 + std::size_t(length))
            glb.doc = json::parse(bytes.begin() + 20, bytes.begin() + 20 + length);
        return glb;
    }
    int Node(const std::string& name) const {
        for (std::size_t i = 0; i < doc["nodes"].size(); ++i)
            if (doc["nodes"][i].value("name", "") == name) return int(i);
        return -1;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& node : doc["nodes"]) n += node.value("name", "") == name;
        return n;
    }
    // glTF nodes list their children but not their parent, so finding it means looking through the
    // children of all nodes. -1 marks a root, which ends the climb in RestPosition.
    int Parent(int node) const {
        for (std::size_t i = 0; i < doc["nodes"].size(); ++i)
            for (int c : doc["nodes"][i].value("children", std::vector<int>{}))
                if (c == node) return int(i);
        return -1;
    }
    // Climbs from the node to its root and multiplies each ancestor's transform in from the left.
    // The root's scale is included, so the result is in scene units, not in the model's own. Parts
    // a node leaves out get glTF's defaults: no shift, no turn, scale 1.
    glm::vec3 RestPosition(int node) const {
        glm::mat4 m(1.0f);
        for (int n = node; n >= 0; n = Parent(n)) {
            const auto& j = doc["nodes"][n];
            auto t = j.value("translation", std::vector<float>{0, 0, 0});
            auto r = j.value("rotation", std::vector<float>{0, 0, 0, 1});
            auto s = j.value("scale", std::vector<float>{1, 1, 1});
            // glTF stores a rotation as x, y, z, w while glm's constructor wants w first, hence
            // r[3] in front. Scale applies first, then rotation, then translation.
            m = glm::translate(glm::mat4(1.0f), glm::vec3(t[0], t[1], t[2])) *
                glm::mat4_cast(glm::quat(r[3], r[0], r[1], r[2])) *
                glm::scale(glm::mat4(1.0f), glm::vec3(s[0], s[1], s[2])) * m;
        }
        return glm::vec3(m[3]);
    }
    // Triangle indices drawn with the material `name` over all skinned meshes,
    // and whether that material blends (alpha mode "BLEND").
    std::size_t IndexCount(const std::string& name, bool* blended = nullptr) const {
        std::size_t n = 0;
        for (const auto& node : doc["nodes"]) {
            if (!node.contains("skin") || !node.contains("mesh")) continue;
            for (const auto& p : doc["meshes"][node["mesh"].get<int>()]["primitives"]) {
                const auto& mat = doc["materials"][p["material"].get<int>()];
                if (mat["name"] != name) continue;
                n += doc["accessors"][p["indices"].get<int>()]["count"].get<std::size_t>();
                if (blended) *blended = mat.value("alphaMode", "OPAQUE") == "BLEND";
            }
        }
        return n;
    }
    // The one skinned mesh node: its materials in primitive order.
    std::vector<std::string> SkinnedMaterials() const {
        std::vector<std::string> out;
        for (const auto& n : doc["nodes"]) {
            if (!n.contains("skin") || !n.contains("mesh")) continue;
            for (const auto& p : doc["meshes"][n["mesh"].get<int>()]["primitives"])
                out.push_back(doc["materials"][p["material"].get<int>()]["name"]);
        }
        return out;
    }
};

struct Item {
    std::string type, name;
    fs::path file;
};

// Loads the character and the list of built items once for the whole suite, since parsing the
// files for each test would be slow. The tests read this shared data and must not change it.
class WardrobeAssets : public ::testing::Test {
protected:
    // Returns quietly without the character; SetUp then skips each test. Both look at the same
    // file, so no test gets to run on the empty shared data.
    static void SetUpTestSuite() {
        if (!fs::exists(kCharacter)) return;
        character_ = Glb::Load(kCharacter);
        for (const char* table : {"cloths", "attachitem"}) {
            for (const auto& row : ReadJson(kResources / "DB" / (std::string(table) + ".json"))) {
                const std::string type = row.value("type", "");
                // Rows of a type outside kFolder have no known folder here, so they are passed
                // over and the checks do not cover them.
                if (!kFolder.count(type)) continue;
                const fs::path file =
                    kResources / "Item" / kFolder.at(type) / (row.value("prefab_name", "") + ".glb");
                // A catalogue row without a model file is allowed and just left out. Whether the
                // items that must exist are there is the first test's business.
                if (fs::exists(file)) built_.push_back({type, row["prefab_name"], file});
            }
        }
    }
    void SetUp() override {
        if (!fs::exists(kCharacter))
            GTEST_SKIP() << kCharacter << " is not built (VORNIKA_BUILD_MODELS=OFF?)";
    }
    static json Rows(const std::string& table) { return ReadJson(kResources / "DB" / (table + ".json")); }
    static bool Built(const std::string& type, const std::string& name) {
        for (const auto& item : built_)
            if (item.type == type && item.name == name) return true;
        return false;
    }
    inline static Glb character_;
    inline static std::vector<Item> built_;
};

TEST_F(WardrobeAssets, DefaultAndSpecialItemsAreBuilt) {
    // Each flag turns true when a built item of that kind turns up. Rows whose model is not built
    // are passed over, so an entry in the catalogue alone is not enough.
    bool linkedCollar = false, texturedSkirt = false, heeled = false, defaultSkirt = false;
    for (const auto& row : Rows("cloths")) {
        const std::string type = row["type"], name = row["prefab_name"];
        if (!Built(type, name)) continue;
        // The link is useful only with both ends: the one-piece must be built, and so must the
        // collar that row 3 of the other table names.
        if (type == "onepiece" && row["add_type_1"] == "neck_kara" && row["add_index_1"] == 3) {
            for (const auto& kara : Rows("attachitem"))
                if (kara["index"] == 3) linkedCollar = Built("neck_kara", kara["prefab_name"]);
        }
        const std::string tex = row.value("tex_name", "");
        // The text "null" stands for no texture, as does an empty one. Any other name must lead to
        // a picture that loads.
        if (type == "skirts" && !tex.empty() && tex != "null") {
            texturedSkirt = true;
            EXPECT_TRUE(engine::LoadPngFile(kResources / "Item" / "Cloths" / (tex + ".png"))) << tex;
        }
        heeled |= type == "shoes" && row.value("offset_y", 0.0f) > 0.0f;
        defaultSkirt |= type == "skirts" && row["index"] == 158;
    }
    EXPECT_TRUE(linkedCollar) << "a one-piece linking neck_kara 3, with that collar";
    EXPECT_TRUE(texturedSkirt) << "a skirt with a real tex_name";
    EXPECT_TRUE(heeled) << "shoes with a non-zero offset_y";
    EXPECT_TRUE(defaultSkirt) << "skirt 158, the default of the LowerCloth slot";
    // Looking up a type that has no items creates it with 0, so a type missing altogether fails
    // the lower bound of 2 as well.
    std::map<std::string, int> perType;
    for (const auto& item : built_) ++perType[item.type];
    for (const auto& [type, folder] : kFolder) EXPECT_GE(perType[type], 2) << type;
}

// Garments are posed by their own rig, so bones must match the character's by name and by place. A
// bone resting elsewhere would make the cloth drift from the body as soon as it is posed.
TEST_F(WardrobeAssets, EveryModelRidesOnACopyOfTheCharactersRig) {
    const auto& characterJoints = character_.doc["skins"][0]["joints"];
    const float scale =
        character_.doc["nodes"][character_.doc["scenes"][0]["nodes"][0].get<int>()]["scale"][0];
    for (const auto& item : built_) {
        SCOPED_TRACE(item.name);
        const Glb glb = Glb::Load(item.file);
        const auto& roots = glb.doc["scenes"][0]["nodes"];
        ASSERT_EQ(roots.size(), 1u);
        const auto& root = glb.doc["nodes"][roots[0].get<int>()];
        EXPECT_EQ(root["name"], item.name);
        EXPECT_FLOAT_EQ(root["scale"][0].get<float>(), scale) << "the same metres-to-room scale";
        ASSERT_EQ(glb.doc["skins"].size(), 1u);
        // Goes by name because joint numbers belong to one file and may differ in the next. The
        // garment may have more joints than the character, such as skirt chains, but none fewer.
        std::set<std::string> joints;
        for (int j : glb.doc["skins"][0]["joints"]) joints.insert(glb.doc["nodes"][j]["name"]);
        for (int j : characterJoints) {
            const std::string bone = character_.doc["nodes"][j]["name"];
            ASSERT_TRUE(joints.count(bone)) << bone;
            // Same rest pose: every bone where the character has it.
            const glm::vec3 d = glb.RestPosition(glb.Node(bone)) - character_.RestPosition(j);
            // Both positions include the root's scale, so the tolerance is scaled too: a
            // thousandth of a model unit, whatever the scale is.
            EXPECT_LT(glm::length(d), 1e-3f * scale) << bone;
        }
        for (const char* target : {"hairTarget", "shoeTarget"}) EXPECT_EQ(glb.Count(target), 1) << target;
        const std::set<std::string> shaders = {"toon",     "toon_hair",  "toon_face",
                                               "toon_eye", "toon_alpha", "unlit"};
        for (const auto& m : glb.doc["materials"]) {
            EXPECT_TRUE(shaders.count(m["extras"].value("shader", ""))) << m["name"];
            const bool skin = m["name"] == "UpperBody" || m["name"] == "Mtl_BaseLowerBody";
            // Skin is drawn from one side and cloth from both: looking into a skirt or sleeve
            // shows the inside of the cloth, while the inside of the body is never meant to be
            // seen.
            EXPECT_EQ(m.value("doubleSided", false), !skin) << m["name"] << ": cloth shows its inside";
        }
    }
}

// Which body copy a garment has must agree with which body mesh is hidden when it is worn. Too
// little leaves a hole; a copy in a skirt or shoe would lie on top of the visible body.
TEST_F(WardrobeAssets, GarmentsCarryTheBodySkinTheyReplace) {
    for (const auto& item : built_) {
        SCOPED_TRACE(item.name);
        const Glb glb = Glb::Load(item.file);
        const auto mats = glb.SkinnedMaterials();
        ASSERT_FALSE(mats.empty());
        const bool top = item.type == "shirts" || item.type == "onepiece";
        if (top) {
            // FindNeck takes the one "Head": the rig copy's head bone.
            EXPECT_EQ(glb.Count("Head"), 1);
            ASSERT_EQ(mats.size(), 2u);
            EXPECT_EQ(mats[0], "UpperBody");
        } else if (item.type == "socks") {
            ASSERT_EQ(mats.size(), 2u);
            EXPECT_EQ(mats[0], "Mtl_BaseLowerBody");
        } else {
            // Skirts, shoes and neck pieces hide no part of the body.
            for (const auto& m : mats) EXPECT_TRUE(m != "UpperBody" && m != "Mtl_BaseLowerBody") << m;
        }
    }
}

TEST_F(WardrobeAssets, LooseSkirtsHangSpringChainsFromTheThighsClearOfTheirColliders) {
    const std::set<std::string> swinging = {"Skirt_Flare01", "Skirt_Pleats01", "Skirt_Long01",
                                            "Skirt_Tulle01"};
    std::set<std::string> seen;
    for (const auto& item : built_) {
        if (item.type != "skirts") continue;
        SCOPED_TRACE(item.name);
        const Glb glb = Glb::Load(item.file);
        const auto& root = glb.doc["nodes"][glb.doc["scenes"][0]["nodes"][0].get<int>()];
        // No spring data means the skirt moves with the thighs alone. That is fine for a tight
        // skirt but not for the four named above.
        if (!root.contains("extras") || !root["extras"].contains("springBones")) {
            EXPECT_FALSE(swinging.count(item.name)) << "a loose skirt without spring chains";
            continue;
        }
        seen.insert(item.name);
        const float scale = root["scale"][0].get<float>();
        // The colliders the skirt brings: spheres under the thigh bones.
        std::vector<std::pair<glm::vec3, float>> spheres;
        for (std::size_t i = 0; i < glb.doc["nodes"].size(); ++i) {
            const auto& n = glb.doc["nodes"][i];
            if (!n.contains("extras") || !n["extras"].contains("collider")) continue;
            const std::string parent = glb.doc["nodes"][glb.Parent(int(i))].value("name", "");
            // rfind with start 0 can match only at the very beginning, so this asks whether the
            // name starts with "UpperLeg."; it accepts either side.
            EXPECT_EQ(parent.rfind("UpperLeg.", 0), 0u) << n["name"];
            spheres.push_back(
                {glb.RestPosition(int(i)), n["extras"]["collider"]["radius"].get<float>() * scale});
        }
        EXPECT_EQ(spheres.size(), 6u);
        const auto& chains = root["extras"]["springBones"];
        EXPECT_GE(chains.size(), 8u) << "chains all round the skirt";
        for (const auto& chain : chains) {
            const int bone = glb.Node(chain["root"]);
            ASSERT_GE(bone, 0) << chain["root"];
            const std::string parent = glb.doc["nodes"][glb.Parent(bone)].value("name", "");
            EXPECT_EQ(parent.rfind("UpperLeg.", 0), 0u) << chain["root"] << " hangs from " << parent;
            EXPECT_GE(chain.value("stiffness", 0.0f), 0.05f);
            // Down the chain to its leaf: every tail starts clear of the spheres
            // (by the chain's hit radius), else the chain jumps when it first moves.
            const float hit = chain.value("radius", 0.0f) * scale;
            int depth = 0;
            // Follows the first child down to a node without children, counting the steps. The
            // chain's root is not measured, only the nodes below it. With a sphere radius of 0.10
            // and a hit radius of 0.02, a node must be more than 0.12 from the centre. Root, child
            // and leaf give a depth of 2.
            for (int b = bone; glb.doc["nodes"][b].contains("children"); ++depth) {
                b = glb.doc["nodes"][b]["children"][0].get<int>();
                for (const auto& [centre, radius] : spheres)
                    EXPECT_GT(glm::length(glb.RestPosition(b) - centre), radius + hit)
                        << glb.doc["nodes"][b]["name"];
            }
            EXPECT_EQ(depth, 2) << "two moving bones and a leaf";
        }
    }
    for (const auto& name : swinging) {
        // Complains only about skirts that were built, so a wardrobe made without one of the four
        // still passes.
        if (Built("skirts", name)) {
            EXPECT_TRUE(seen.count(name)) << name;
        }
    }
}

TEST_F(WardrobeAssets, SocksKeepTheSkinTheyDoNotHide) {
    // Opaque knit takes the covered skin out of its copy of the lower body;
    // see-through knit keeps all of it, or the legs would show holes.
    const std::size_t whole = character_.IndexCount("Mtl_BaseLowerBody");
    ASSERT_GT(whole, 0u);
    int sheer = 0;
    for (const auto& item : built_) {
        if (item.type != "socks") continue;
        SCOPED_TRACE(item.name);
        const Glb glb = Glb::Load(item.file);
        const auto mats = glb.SkinnedMaterials();
        ASSERT_EQ(mats.size(), 2u);
        bool blended = false;
        // The count is thrown away; the call is made for the flag, which tells whether the knit,
        // the second material, is see-through.
        glb.IndexCount(mats[1], &blended);
        const std::size_t skin = glb.IndexCount("Mtl_BaseLowerBody");
        if (blended) {
            ++sheer;
            EXPECT_EQ(skin, whole);
        } else {
            // Some skin must be left, because socks replace the whole lower body and not just the
            // covered part; without it the bare part of the legs would vanish.
            EXPECT_GT(skin, 0u);
            EXPECT_LT(skin, whole);
        }
    }
    if (Built("socks", "Socks_Sheer01")) {
        EXPECT_GE(sheer, 1) << "the sheer tights blend";
    }
}

TEST_F(WardrobeAssets, UnderwearPicturesCoverPartOfTheUpperBody) {
    int built = 0;
    for (const auto& row : Rows("underwear")) {
        const fs::path file =
            kResources / "Item" / "Underwear" / (row["tex_name"].get<std::string>() + ".png");
        SCOPED_TRACE(file.filename().string());
        auto png = engine::LoadPngFile(file);
        // Only row 49 must have a picture, being the default. Others that are missing are passed
        // over below, and the count at the end asks for at least two.
        if (row["index"] == 49) {
            ASSERT_TRUE(png) << "underwear 49 is the default";
        }
        if (!png) continue;
        ++built;
        std::size_t painted = 0;
        // A texel counts as painted when its darkest colour channel is below 235. White (255, 255,
        // 255) does not count, nor does a near-white 240 grey, but pale pink (255, 200, 210) does
        // because of its 200.
        for (int y = 0; y < png->height; ++y)
            for (int x = 0; x < png->width; ++x)
                painted += std::min({png->Pixel(x, y)[0], png->Pixel(x, y)[1], png->Pixel(x, y)[2]}) < 235;
        // The width is widened before multiplying so the product is not formed in int. For a 1024
        // by 1024 picture the total is 1048576, and the painted part must lie between 5242 and
        // 349525 texels.
        const std::size_t total = std::size_t(png->width) * png->height;
        // Skin stays white (the material colour tints it); the garment is
        // a part of the torso's texels.
        EXPECT_GT(painted, total / 200);
        EXPECT_LT(painted, total / 3);
    }
    EXPECT_GE(built, 2);
}

}  // namespace
