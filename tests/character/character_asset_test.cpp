// Checks of the built character "Character/Girl 01" against what model
// assembly and the catalogue expect of it: the nodes and materials it binds,
// a blend shape behind every expression index, a flat-foot and a tip-toe clip
// and a controller state behind every pose, seated poses that land on the
// floor after their raise, the pupil sheet's cells where the eyeball rows
// point, and the two lower-body pictures. Skipped when the models are not
// built (VORNIKA_BUILD_MODELS=OFF).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

const fs::path kResources = fs::path(VORNIKA_CONTENT_ROOT) / "Resources";
const fs::path kModel = kResources / "Character" / "Girl 01.glb";
const fs::path kController = kResources / "Character" / "Girl 01 Animator.json";
// The root's scale: metres to room units (tools/content/vk_common.py).
constexpr float kWorldScale = 5.65f;

// A file that cannot be opened gives an empty vector, which Glb::Load reports through its size
// check.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Throws on a missing or malformed file, which the test framework reports as a failure of the
// running test.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// A glTF binary: its JSON and its buffer, with typed reads of float accessors.
struct Glb {
    // The other methods look things up in this JSON by array index, since glTF nodes, meshes and
    // accessors refer to each other by position.
    json doc;
    // The binary chunk; the byte offsets of the buffer views count from its start.
    std::vector<std::uint8_t> bin;

    // Walks the chunks of a glTF binary. The smallest sensible size is 20 bytes: a 12-byte file
    // header and one 8-byte chunk header. With fewer bytes the expectation fails, the loop does
    // not run and both members stay empty.
    static Glb Load(const fs::path& file) {
        Glb glb;
        auto bytes = ReadBytes(file);
        EXPECT_GE(bytes.size(), 20u);
        std::size_t off = 12;
        while (off + 8 <= bytes.size()) {
            // Each chunk starts with its length and its type, four bytes each. Copying them out
            // avoids reading an integer through a pointer that may not be aligned.
            std::uint32_t length, type;
            std::memcpy(&length, &bytes[off], 4);
            std::memcpy(&type, &bytes[off + 4], 4);
            const auto* chunk = bytes.data() + off + 8;
            // The two constants are the glTF chunk types for JSON and for binary data. Chunks of
            // another type are stepped over.
            if (type == 0x4E4F534Au) glb.doc = json::parse(chunk, chunk + length);
            if (type == 0x004E4942u) glb.bin.assign(chunk, chunk + length);
            // The length counts the chunk's data without its 8-byte header, so both are added to
            // reach the next chunk.
            off += 8 + length;
        }
        return glb;
    }

    // Gives the index of the first node with this name, or -1. Callers that index with the result
    // need the node to exist.
    int Node(const std::string& name) const {
        const auto& nodes = doc["nodes"];
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].value("name", "") == name) return int(i);
        return -1;
    }
    // glTF stores only the links from parent to child, so the parent is found by searching all
    // child lists. A root gives -1, and so does a node of -1, since no child has that index.
    int Parent(int node) const {
        const auto& nodes = doc["nodes"];
        for (std::size_t i = 0; i < nodes.size(); ++i)
            for (int c : nodes[i].value("children", std::vector<int>{}))
                if (c == node) return int(i);
        return -1;
    }
    // Gives the material names in the order of the mesh's primitives. A missing node or one
    // without a mesh gives an empty list, so a comparison fails instead of indexing out of range.
    std::vector<std::string> Materials(const std::string& nodeName) const {
        std::vector<std::string> out;
        const int n = Node(nodeName);
        if (n < 0 || !doc["nodes"][n].contains("mesh")) return out;
        for (const auto& prim : doc["meshes"][doc["nodes"][n]["mesh"].get<int>()]["primitives"])
            out.push_back(doc["materials"][prim["material"].get<int>()]["name"]);
        return out;
    }
    // A name's position in the list is the index of its blend shape. The node must exist and have
    // a mesh; a mesh without extras gives an empty list.
    std::vector<std::string> TargetNames(const std::string& nodeName) const {
        const int n = Node(nodeName);
        const auto& mesh = doc["meshes"][doc["nodes"][n]["mesh"].get<int>()];
        if (!mesh.contains("extras")) return {};
        return mesh["extras"].value("targetNames", std::vector<std::string>{});
    }
    // Expects an accessor of 32-bit floats packed without a stride and copies it in one piece. For
    // example, 10 elements of VEC3 become 30 floats. A type not in the table, such as a matrix,
    // throws.
    std::vector<float> Floats(int accessor) const {
        const auto& acc = doc["accessors"][accessor];
        const auto& view = doc["bufferViews"][acc["bufferView"].get<int>()];
        static const std::map<std::string, int> width = {
            {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
        std::vector<float> out(acc["count"].get<std::size_t>() * std::size_t(width.at(acc["type"])));
        std::memcpy(out.data(), bin.data() + view.value("byteOffset", 0) + acc.value("byteOffset", 0),
                    out.size() * sizeof(float));
        return out;
    }
    // Widens indices of any of the three glTF sizes to 32 bits: 5125 is four bytes each, 5123 is
    // two, and the remaining case is one.
    std::vector<std::uint32_t> Indices(int accessor) const {
        const auto& acc = doc["accessors"][accessor];
        const auto& view = doc["bufferViews"][acc["bufferView"].get<int>()];
        const std::uint8_t* at = bin.data() + view.value("byteOffset", 0) + acc.value("byteOffset", 0);
        const int type = acc["componentType"];
        std::vector<std::uint32_t> out(acc["count"].get<std::size_t>());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (type == 5125) {
                std::memcpy(&out[i], at + 4 * i, 4);
            } else if (type == 5123) {
                std::uint16_t v;
                std::memcpy(&v, at + 2 * i, 2);
                out[i] = v;
            } else {
                out[i] = at[i];
            }
        }
        return out;
    }
    // The pointer leads into `doc` and holds only as long as that is neither changed nor
    // destroyed. An unknown name gives null, which WorldPosition takes to mean the rest pose, so
    // callers check it first where the clip must exist.
    const json* Animation(const std::string& name) const {
        for (const auto& a : doc["animations"])
            if (a["name"] == name) return &a;
        return nullptr;
    }

    // World position of a node's origin in rest pose, or with the first key
    // of `clip` on every node it animates.
    glm::vec3 WorldPosition(const std::string& nodeName, const json* clip = nullptr) const {
        // Overrides taken from the clip, by node index. A node the clip does not move is absent
        // here and keeps its rest values below.
        std::map<int, glm::vec3> translation;
        std::map<int, glm::quat> rotation;
        if (clip) {
            for (const auto& ch : (*clip)["channels"]) {
                const auto& sampler = (*clip)["samplers"][ch["sampler"].get<int>()];
                // The whole track is read, but only its leading values are used, which are the
                // first key.
                auto v = Floats(sampler["output"]);
                const int node = ch["target"]["node"];
                if (ch["target"]["path"] == "translation") translation[node] = {v[0], v[1], v[2]};
                // glTF stores a quaternion as x, y, z, w, while this constructor takes w first,
                // hence v[3] at the front.
                if (ch["target"]["path"] == "rotation") rotation[node] = glm::quat(v[3], v[0], v[1], v[2]);
            }
        }
        glm::mat4 m(1.0f);
        // Climbs from the node to its root, putting each parent's matrix on the left, so the
        // result is root times child times node. The climb ends when Parent gives -1. A name that
        // is not found skips the loop and gives the origin.
        for (int n = Node(nodeName); n >= 0; n = Parent(n)) {
            const auto& node = doc["nodes"][n];
            // glTF leaves out parts that have their default value: no shift, no turn, unit scale.
            // Scale is taken from the rest pose even when a clip is given.
            auto t = node.value("translation", std::vector<float>{0, 0, 0});
            auto r = node.value("rotation", std::vector<float>{0, 0, 0, 1});
            auto s = node.value("scale", std::vector<float>{1, 1, 1});
            glm::vec3 T = translation.count(n) ? translation[n] : glm::vec3(t[0], t[1], t[2]);
            glm::quat R = rotation.count(n) ? rotation[n] : glm::quat(r[3], r[0], r[1], r[2]);
            glm::mat4 local = glm::translate(glm::mat4(1.0f), T) * glm::mat4_cast(R) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(s[0], s[1], s[2]));
            m = local * m;
        }
        return glm::vec3(m[3]);
    }
};

// Loads the model once for the whole suite and skips each test when the file is absent, so test
// bodies can rely on `glb_` being filled.
class CharacterAsset : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (fs::exists(kModel)) glb_ = Glb::Load(kModel);
    }
    void SetUp() override {
        if (!fs::exists(kModel)) GTEST_SKIP() << kModel << " is not built (VORNIKA_BUILD_MODELS=OFF?)";
    }
    static json Table(const std::string& name) { return ReadJson(kResources / "DB" / (name + ".json")); }
    // The names that need a controller state: one fixed name and then each row of the animation
    // table. A name without a row has no raise of its own, and the floor test then uses 0.
    static std::vector<std::string> PoseStates() {
        std::vector<std::string> states = {"Run_Inplace_femaleStandard01"};
        for (const auto& row : Table("animation")) states.push_back(row["prefab_name"]);
        return states;
    }
    inline static Glb glb_;
};

TEST_F(CharacterAsset, HoldsTheNodesAndMaterialsModelAssemblyBinds) {
    // A single root is required because nodes are compared with roots[0] further down.
    const auto& roots = glb_.doc["scenes"][0]["nodes"];
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(glb_.doc["nodes"][roots[0].get<int>()]["name"], "Girl 01");
    int heads = 0;
    for (const auto& n : glb_.doc["nodes"]) heads += n.value("name", "") == "Head";
    EXPECT_EQ(heads, 1) << "FindNeck must find exactly one \"Head\"";
    // A missing target makes Parent give -1, which differs from the head's index, so it fails here
    // as well as a misplaced one does.
    const int head = glb_.Node("Head");
    EXPECT_EQ(glb_.Parent(glb_.Node("hairTarget")), head);
    EXPECT_EQ(glb_.Parent(glb_.Node("shoeTarget")), roots[0].get<int>());
    EXPECT_GE(glb_.Node("LeftHand"), 0);
    EXPECT_GE(glb_.Node("RightHand"), 0);
    for (const char* part : {"Face", "EyeShape", "EyeLid", "Pupil", "EyeBrow"})
        EXPECT_EQ(glb_.Parent(glb_.Node(part)), head) << part << " must follow the head";

    // The lists are compared in order, so they also fix which primitive carries which material.
    // Face has its skin first, and the head test below reads primitive 0 for that reason.
    const std::map<std::string, std::vector<std::string>> materials = {
        {"Body_Upper", {"UpperBody"}},
        {"Body_Lower", {"Mtl_BaseLowerBody"}},
        {"Face", {"Mtl_Face01", "Mtl_Mouse01"}},
        {"EyeShape", {"Mtl_EyeShape01"}}};
    for (const auto& [node, names] : materials) EXPECT_EQ(glb_.Materials(node), names) << node;
    for (const char* body : {"Body_Upper", "Body_Lower"})
        EXPECT_TRUE(glb_.doc["nodes"][glb_.Node(body)].contains("skin")) << body;
    const std::set<std::string> shaders = {"toon",     "toon_hair",  "toon_face",
                                           "toon_eye", "toon_alpha", "unlit"};
    for (const auto& m : glb_.doc["materials"])
        EXPECT_TRUE(shaders.count(m["extras"].value("shader", ""))) << m["name"];

    // A collider without a radius reads as 0 and fails, the same as one of zero size.
    int colliders = 0;
    for (const auto& n : glb_.doc["nodes"]) {
        if (!n.contains("extras") || !n["extras"].contains("collider")) continue;
        ++colliders;
        EXPECT_GT(n["extras"]["collider"].value("radius", 0.0f), 0.0f) << n["name"];
    }
    EXPECT_GE(colliders, 5);
}

// The head: nearly as wide as it is tall (not an egg), on a short neck, with
// two solid ears on the skin of the face standing out from its sides (a flat
// sheet seen from the front reads as a line).
TEST_F(CharacterAsset, HerHeadIsRoundOnAShortNeckWithSolidEars) {
    // Takes only the first primitive of the face mesh, welds its vertices by position, splits it
    // into connected pieces and measures those. The welding must come first: along a seam the file
    // holds separate vertices, and the surface would look torn there.
    const auto& prim =
        glb_.doc["meshes"][glb_.doc["nodes"][glb_.Node("Face")]["mesh"].get<int>()]["primitives"][0];
    const auto p = glb_.Floats(prim["attributes"]["POSITION"]);
    const auto index = glb_.Indices(prim["indices"]);
    // One id per position: the exporter splits vertices along seams.
    std::map<std::array<long, 3>, int> ids;
    // `weld` leads from a vertex of the file to its welded point, and `at` holds the position of
    // each welded point.
    std::vector<int> weld(p.size() / 3);
    std::vector<glm::vec3> at;
    for (std::size_t v = 0; v < weld.size(); ++v) {
        // Positions are rounded to steps of 1/20000 of a unit, so that small differences do not
        // split a point. For example, 0.1 and 0.10001 scale to 2000 and 2000.2 and both give 2000.
        const std::array<long, 3> key{std::lround(p[3 * v] * 2e4f), std::lround(p[3 * v + 1] * 2e4f),
                                      std::lround(p[3 * v + 2] * 2e4f)};
        // When the key is already there, emplace changes nothing and returns the earlier entry, so
        // its id is reused and the first position seen stands for the point.
        auto [it, added] = ids.emplace(key, int(at.size()));
        if (added) at.emplace_back(p[3 * v], p[3 * v + 1], p[3 * v + 2]);
        weld[v] = it->second;
    }
    // Pieces joined by triangles.
    std::vector<int> root(at.size());
    // Every point starts as a piece of its own; an entry that refers to itself marks the
    // representative of a piece.
    for (std::size_t i = 0; i < root.size(); ++i) root[i] = int(i);
    // Follows the links to the representative and shortens the path on the way by pointing each
    // visited entry at its grandparent, which keeps later searches short.
    auto find = [&](int a) {
        while (root[std::size_t(a)] != a) a = root[std::size_t(a)] = root[std::size_t(root[std::size_t(a)])];
        return a;
    };
    // Counts the triangles at each edge. The smaller id goes first in the key, so that two
    // neighbours running along the edge in opposite directions count towards the same entry.
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t t = 0; t + 2 < index.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = weld[index[t + std::size_t(k)]], b = weld[index[t + std::size_t((k + 1) % 3)]];
            root[std::size_t(find(a))] = find(b);
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    // Grouping has to wait until all triangles are joined, because a representative can change
    // with each join.
    std::map<int, std::vector<int>> pieces;
    for (std::size_t i = 0; i < at.size(); ++i) pieces[find(int(i))].push_back(int(i));
    // Counts, for each piece, the edges that do not have exactly two triangles. One triangle means
    // a rim, three or more mean surfaces meeting; a closed surface has neither.
    std::map<int, int> open;
    for (const auto& [edge, faces] : edges)
        if (faces != 2) ++open[find(edge.first)];
    // The shell is the largest piece; the ears are the others.
    ASSERT_EQ(pieces.size(), 3u) << "the head shell and two ears";
    int shell = pieces.begin()->first;
    for (const auto& [r, members] : pieces)
        if (members.size() > pieces[shell].size()) shell = r;
    glm::vec3 headLo(1e9f), headHi(-1e9f);
    for (int v : pieces[shell]) {
        headLo = glm::min(headLo, at[std::size_t(v)]);
        headHi = glm::max(headHi, at[std::size_t(v)]);
    }
    const float headHeight = headHi.y - headLo.y;
    // A piece without such edges has no entry in `open`, and the lookup then gives 0.
    EXPECT_EQ(open[shell], 0) << "the head shell is closed";
    // The neck seen below the chin: from the neck bone's root to the head's
    // lowest point.
    const float chin = glb_.WorldPosition("Face").y + headLo.y * kWorldScale;
    // Both heights are in room units, since the chin's offset was scaled above. That is why the
    // limit for the neck scales the head's height too, while the limits within the mesh do not.
    const float neck = chin - glb_.WorldPosition("Neck").y;
    EXPECT_GT(headHi.x - headLo.x, 0.74f * headHeight) << "a round head";
    EXPECT_LT(neck, 0.21f * headHeight * kWorldScale) << "a short neck";
    for (const auto& [r, members] : pieces) {
        if (r == shell) continue;
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (int v : members) {
            lo = glm::min(lo, at[std::size_t(v)]);
            hi = glm::max(hi, at[std::size_t(v)]);
        }
        // Compares the middle of the ear with the middle of the head. Both sums are twice the
        // middle, so the halving can be left out. Her left is towards +x.
        const bool left = lo.x + hi.x > headLo.x + headHi.x;
        SCOPED_TRACE(left ? "left ear" : "right ear");
        EXPECT_EQ(open[r], 0) << "a solid ear, not a sheet";
        // About a seventh of the head's height, below the middle of the head.
        EXPECT_GT(hi.y - lo.y, 0.11f * headHeight);
        EXPECT_LT(hi.y, headLo.y + 0.55f * headHeight);
        // Seen from the front it shows beside the head at its height, a few
        // millimetres wide.
        float side = left ? -1e9f : 1e9f;
        // Finds how far the shell reaches on this side within the ear's own range of heights. The
        // width of the whole head would be the wrong measure, as it may be widest above or below
        // the ear.
        for (int v : pieces[shell]) {
            const glm::vec3& q = at[std::size_t(v)];
            if (q.y < lo.y || q.y > hi.y) continue;
            side = left ? std::max(side, q.x) : std::min(side, q.x);
        }
        // Positive on both sides when the ear reaches past the shell. With the shell at 0.08 and
        // the ear out to 0.09 it is 0.01, and the same for -0.08 and -0.09 on the right.
        const float out = left ? hi.x - side : side - lo.x;
        EXPECT_GT(out, 0.025f * (headHi.x - headLo.x)) << "the ear stands out from the side";
        EXPECT_GT(hi.x - lo.x, 0.045f * (headHi.x - headLo.x)) << "the ear has a width seen from the front";
    }
}

// Ties the columns of the expression table to the meshes they drive. With n shapes on a mesh, the
// accepted values run from -1 to n - 1.
TEST_F(CharacterAsset, EveryExpressionIndexAddressesABlendShape) {
    const std::map<std::string, std::string> meshOf = {
        {"eye", "EyeShape"}, {"eyelashes", "EyeLid"}, {"eyebrow", "EyeBrow"}, {"mouth", "Face"}};
    for (const auto& [column, node] : meshOf) {
        const auto names = glb_.TargetNames(node);
        const auto& mesh = glb_.doc["meshes"][glb_.doc["nodes"][glb_.Node(node)]["mesh"].get<int>()];
        // Each primitive carries its own list of targets, so a mesh with two materials, such as
        // the face, must have every shape in both.
        for (const auto& prim : mesh["primitives"]) EXPECT_EQ(prim["targets"].size(), names.size()) << node;
        for (const auto& row : Table("expression")) {
            const int index = row[column];
            EXPECT_GE(index, -1);
            EXPECT_LT(index, int(names.size()))
                << "expression " << row["index"] << " " << column << " on " << node;
        }
    }
    // The lashes follow the lids: the same shapes in the same order.
    EXPECT_EQ(glb_.TargetNames("EyeShape"), glb_.TargetNames("EyeLid"));
}

TEST_F(CharacterAsset, EveryPoseHasFlatAndTipToeClipsAndAControllerState) {
    const json controller = ReadJson(kController);
    // States of all layers are gathered by name, so a pose may sit in any layer.
    std::map<std::string, json> states;
    for (const auto& layer : controller["layers"])
        for (const auto& state : layer["states"]) states[state["name"]] = state;
    for (const auto& name : PoseStates()) {
        SCOPED_TRACE(name);
        const json* flat = glb_.Animation(name);
        const json* tiptoe = glb_.Animation(name + "@tiptoe");
        // Stops the test at a missing clip, because both pointers are dereferenced below.
        ASSERT_TRUE(flat && tiptoe);
        // Both clips move the same channels, and none scales: the head's
        // scale belongs to the app.
        auto targets = [&](const json& clip) {
            // A set of node and path pairs, so the order of the channels in the two clips does not
            // matter.
            std::set<std::pair<int, std::string>> out;
            for (const auto& ch : clip["channels"]) {
                EXPECT_NE(ch["target"]["path"], "scale");
                out.insert({ch["target"]["node"].get<int>(), ch["target"]["path"].get<std::string>()});
            }
            return out;
        };
        EXPECT_EQ(targets(*flat), targets(*tiptoe));
        // Checked before the lookup below, which would otherwise add an empty entry for a name
        // that is not there.
        ASSERT_TRUE(states.count(name));
        const auto& blend = states[name]["blend"];
        EXPECT_EQ(blend["parameter"], "Blend");
        ASSERT_EQ(blend["clips"].size(), 2u);
        // The order matters as well as the content: the flat clip comes first at threshold 0 and
        // the tip-toe clip second at 1.
        EXPECT_EQ(blend["clips"][0]["clip"], name);
        EXPECT_EQ(blend["clips"][0]["threshold"], 0.0);
        EXPECT_EQ(blend["clips"][1]["clip"], name + "@tiptoe");
        EXPECT_EQ(blend["clips"][1]["threshold"], 1.0);
    }
}

// Measures the first key of each clip, adds the raise from the pose's table row and compares the
// result with the height of the foot in the rest pose, which stands for the floor.
TEST_F(CharacterAsset, FeetAndSeatsMeetTheFloorAfterEachPoseRaise) {
    const float ball = glb_.WorldPosition("Toe.L").y;  // ball of the foot, rest
    // Two hundredths of a model unit in room units: 0.02 x 5.65 = 0.113.
    const float tolerance = 0.02f * kWorldScale;
    std::map<std::string, float> raise;
    for (const auto& row : Table("animation")) raise[row["prefab_name"]] = row["offset_y"];
    for (const auto& name : PoseStates()) {
        const float lift = raise.count(name) ? raise[name] : 0.0f;
        for (const char* variant : {"", "@tiptoe"}) {
            SCOPED_TRACE(name + variant);
            const json* clip = glb_.Animation(name + variant);
            ASSERT_TRUE(clip);
            // The lower of the two feet counts, so a pose may lift the other one.
            const float balls =
                std::min(glb_.WorldPosition("Toe.L", clip).y, glb_.WorldPosition("Toe.R", clip).y) + lift;
            if (name == "Sit_Floor01") {
                // On the floor: the seat (under the hip joints) rests there,
                // and no foot goes through it.
                const float hips = glb_.WorldPosition("UpperLeg.L", clip).y + lift;
                // The hip joint sits above the floor by the thickness of the seat: 0.088 x 5.65 is
                // about 0.497 room units, give or take the tolerance.
                EXPECT_NEAR(hips, 0.088f * kWorldScale, tolerance);
                // One-sided, because a foot may rest higher in this pose but must not go below the
                // floor.
                EXPECT_GT(balls, ball - tolerance);
                continue;
            }
            // Standing, or on a chair: the balls of the feet are on the floor.
            EXPECT_NEAR(balls, ball, tolerance);
        }
    }
    // Standing on tip-toe raises the heels.
    for (const char* name : {"Idle_Standard01", "Pose_Model01", "Pose_Wave01"}) {
        // The raise is left out here because both clips of a pose share it and it would cancel in
        // the comparison.
        const float flat = glb_.WorldPosition("Foot.L", glb_.Animation(name)).y;
        const float raised = glb_.WorldPosition("Foot.L", glb_.Animation(std::string(name) + "@tiptoe")).y;
        EXPECT_GT(raised, flat + 0.03f * kWorldScale) << name;
    }
}

// Follows the pupil material to its texture, image and buffer view, decodes the picture held
// inside the model and samples it where each row of the sight table points.
TEST_F(CharacterAsset, PupilSheetCellsSitWhereTheEyeballRowsPoint) {
    int texture = -1;
    // Stays -1 when there is no such material, and the check below then stops the test before the
    // index is used.
    for (const auto& m : glb_.doc["materials"])
        if (m["name"] == "Mtl_Pupil01") texture = m["pbrMetallicRoughness"]["baseColorTexture"]["index"];
    ASSERT_GE(texture, 0);
    const auto& image = glb_.doc["images"][glb_.doc["textures"][texture]["source"].get<int>()];
    const auto& view = glb_.doc["bufferViews"][image["bufferView"].get<int>()];
    auto sheet = engine::DecodePng(std::span<const std::uint8_t>(
        glb_.bin.data() + view.value("byteOffset", 0), view["byteLength"].get<std::size_t>()));
    ASSERT_TRUE(sheet);
    // UV (origin bottom-left) to the pixel under it (rows from the top).
    auto at = [&](float u, float v) {
        // A coordinate of exactly 1 would give a column one past the last, so the result is
        // clamped. The next line also turns v round: with 100 rows, v = 0.25 gives row 75 from the
        // top.
        const int x = std::clamp(int(u * sheet->width), 0, sheet->width - 1);
        const int y = std::clamp(int((1.0f - v) * sheet->height), 0, sheet->height - 1);
        const auto* p = sheet->Pixel(x, y);
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    };
    // Looks at the weakest channel, so a bright but strongly coloured pixel does not pass as
    // white. The limit of 0.6 is 153 of 255.
    auto whiteish = [](glm::vec3 c) { return std::min({c.r, c.g, c.b}) > 0.6f; };
    for (const auto& row : Table("sight")) {
        SCOPED_TRACE(row.dump());
        // The tiling is the size of a cell and the offset its lower left corner. With a tiling of
        // 0.5 and an offset of 0.5, for example, the middle of the cell is at 0.75.
        const float tu = row["tiling_x"], tv = row["tiling_y"], ou = row["offset_x"], ov = row["offset_y"];
        // The iris fills the cell's middle; the cell's sides are the white.
        const glm::vec3 iris = at(ou + tu * 0.5f, ov + tv * 0.35f);
        EXPECT_FALSE(whiteish(iris)) << "no iris in the middle of the cell";
        // Samples 3 % inside the left and right edges at half height, so a cell that is shifted
        // sideways brings the iris or a neighbouring cell under one of the points.
        EXPECT_TRUE(whiteish(at(ou + tu * 0.03f, ov + tv * 0.5f)));
        EXPECT_TRUE(whiteish(at(ou + tu * 0.97f, ov + tv * 0.5f)));
    }
}

TEST_F(CharacterAsset, LowerBodyPicturesDifferByTheUnderwearOnly) {
    auto with = engine::LoadPngFile(kResources / "Character" / "Tex_LowerBody_Underwear.png");
    auto bare = engine::LoadPngFile(kResources / "Character" / "Tex_LowerBody_Naked.png");
    ASSERT_TRUE(with && bare);
    // The sizes must agree before the loop, which uses the same x and y in both pictures.
    ASSERT_EQ(with->width, bare->width);
    ASSERT_EQ(with->height, bare->height);
    std::size_t differing = 0, darkBare = 0;
    for (int y = 0; y < bare->height; ++y) {
        for (int x = 0; x < bare->width; ++x) {
            const auto* a = with->Pixel(x, y);
            const auto* b = bare->Pixel(x, y);
            // Adds 1 for each pixel with any channel below 200, so a tint in a single channel is
            // enough to count.
            darkBare += std::min({b[0], b[1], b[2]}) < 200;
            // Sums the differences of the three channels and counts the pixel when the sum is
            // above 30. A difference of 10 in each channel does not count yet, which leaves room
            // for slight shading differences.
            differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
        }
    }
    const std::size_t total = std::size_t(bare->width) * bare->height;
    EXPECT_EQ(darkBare, 0u) << "the bare picture is plain skin (white under the skin colour)";
    // Together with the next line this keeps the covered share between 1 % and 25 %. For a picture
    // of 1000 x 1000 that is more than 10000 and fewer than 250000 pixels, so neither two equal
    // pictures nor two unrelated ones pass.
    EXPECT_GT(differing, total / 100) << "the underwear covers part of the hips";
    EXPECT_LT(differing, total / 4);
}

}  // namespace
