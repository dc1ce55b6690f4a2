// Hats, necklaces and the bunny hood worn on the shipped character in the
// running app, measured against her as built: every hat stays above her
// brows at the front and, in the close-up, sits over her face without
// covering it; every necklace lies on the skin of her neck and collarbones,
// well inside her shoulders; the hood's ears are plump, not paper-thin.
// Skipped when the build has no character.
// VORNIKA_FIT_SHOTS=DIR also writes the close-up frames measured, for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/media/png.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"

namespace {

using engine::GameObject;

const std::filesystem::path kResources = std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources";

// A model as drawn now: world-space vertices and its triangles.
struct Drawn {
    std::vector<glm::vec3> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

Drawn DrawnOf(const GameObject& object) {
    Drawn out;
    for (auto* renderer : object.GetComponentsInChildren<engine::MeshRenderer>()) {
        if (!renderer->mesh) continue;
        std::vector<glm::vec3> points;
        if (auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(renderer)) {
            skinned->BakeMesh(points);
        } else {
            const glm::mat4 model = renderer->ModelMatrix();
            for (const glm::vec3& p : renderer->mesh->positions)
                points.push_back(glm::vec3(model * glm::vec4(p, 1)));
        }
        const auto base = static_cast<std::uint32_t>(out.points.size());
        out.points.insert(out.points.end(), points.begin(), points.end());
        const auto& idx = renderer->mesh->indices;
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
            out.triangles.push_back({base + idx[i], base + idx[i + 1], base + idx[i + 2]});
    }
    return out;
}

// The point of the triangle abc closest to p.
glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

class AccessoryFit : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (!std::filesystem::exists(kResources / "Character/Girl 01.glb"))
            GTEST_SKIP() << "the build has no character";
        ASSERT_NO_FATAL_FAILURE(Boot("", NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay(5));
        ASSERT_NE(Handler(), nullptr);
    }

    ModelHandler* Handler() const { return Context()->modelHandler.get(); }
    GameObject* Bone(const char* name) const {
        GameObject* bone = Handler()->baseBody->FindDeep(name);
        EXPECT_NE(bone, nullptr) << name;
        return bone;
    }
    void Shot(const engine::Image& frame, const std::string& name) const {
        const char* dir = std::getenv("VORNIKA_FIT_SHOTS");
        if (dir && *dir) (void)engine::SavePngFile(std::filesystem::path(dir) / (name + ".png"), frame);
    }
    // The catalogue's rows of `type` whose model is built.
    static std::vector<const ItemDB*> Rows(const std::string& type) {
        std::vector<const ItemDB*> out;
        for (const ItemDB& row : *StyleDB::accesary)
            if (row.type == type &&
                std::filesystem::exists(kResources / "Item/Accesary" / (row.prefab_name + ".glb")))
                out.push_back(&row);
        return out;
    }
    // Her brows at rest in her head's frame (hairTarget's: metres, y up, her
    // face towards +z, her left +x): the top of the brow strips and how far
    // out they reach.
    struct Brows {
        float top = -1e9f, halfWidth = 0.0f;
        float front = 0.0f;  // how far forward of her head's centre they lie
    };
    Brows BrowsOf(const GameObject& target) const {
        Brows brows;
        GameObject* mesh = Handler()->baseBody->FindDeep("EyeBrow");
        EXPECT_NE(mesh, nullptr);
        if (!mesh) return brows;
        const glm::mat4 toHead = glm::inverse(target.transform().WorldMatrix());
        for (const glm::vec3& p : DrawnOf(*mesh).points) {
            const glm::vec3 local(toHead * glm::vec4(p, 1.0f));
            brows.top = std::max(brows.top, local.y);
            brows.halfWidth = std::max(brows.halfWidth, std::abs(local.x));
            brows.front = std::max(brows.front, local.z);
        }
        return brows;
    }
};

// In front of her face, over the width of her brows, every hat's lowest
// point stays above them (a brim or a cuff on the brows hides them from
// every preset): measured in her head's frame, where hats are made. A hood
// that closes round her jaw is further back than her face's front.
TEST_F(AccessoryFit, EveryHatStaysAboveHerBrows) {
    GameObject* target = Bone("hairTarget");
    ASSERT_NE(target, nullptr);
    const Brows brows = BrowsOf(*target);
    ASSERT_GT(brows.halfWidth, 0.03f) << "her brows";
    const glm::mat4 toHead = glm::inverse(target->transform().WorldMatrix());
    const auto hats = Rows("hat");
    ASSERT_GE(hats.size(), 8u);
    for (const ItemDB* row : hats) {
        Handler()->AttachItem(row->index, "hat");
        RunFrames(20);  // dangling parts settle
        ASSERT_NE(Handler()->currentHat(), nullptr) << row->prefab_name;
        float lowest = 1e9f;
        for (const glm::vec3& p : DrawnOf(*Handler()->currentHat()).points) {
            const glm::vec3 local(toHead * glm::vec4(p, 1.0f));
            if (std::abs(local.x) <= brows.halfWidth && local.z > 0.6f * brows.front)
                lowest = std::min(lowest, local.y);
        }
        if (lowest > 1e8f) continue;  // nothing of it in front of her face
        std::printf("%s: lowest point in front of her face %.2f cm above her brows\n",
                    row->prefab_name.c_str(), (lowest - brows.top) * 100.0f);
        EXPECT_GE(lowest - brows.top, 0.004f) << row->prefab_name << " comes down onto her brows";
    }
}

// In the close-up as a player reaches it dressed (the item panel closed,
// the camera button pressed once), a hat frames her face: it covers nothing
// of her face from the brows down, and it takes at most a sixth of the
// frame (about as much as her face itself).
TEST_F(AccessoryFit, HatsFrameHerFaceInTheCloseUp) {
    GameObject* target = Bone("hairTarget");
    ASSERT_NE(target, nullptr);
    Message("ItemListToggle");
    Message("CameraModeChange");
    ASSERT_EQ(Handler()->curSelectedIndexCameraPreset, 1);
    Context()->HideUICamera();
    RunFrames(10);
    const engine::Image bare = Frame();
    Shot(bare, "closeup_bare");
    const Brows brows = BrowsOf(*target);
    // Her face below the brows on screen: from the brows' top down to the
    // bottom of the frame, between their outer ends.
    const glm::mat4 head = target->transform().WorldMatrix();
    const glm::vec2 left = OnScreen(
        glm::vec3(head * glm::vec4(brows.halfWidth, brows.top, brows.front, 1.0f)), bare.width, bare.height);
    const glm::vec2 right = OnScreen(
        glm::vec3(head * glm::vec4(-brows.halfWidth, brows.top, brows.front, 1.0f)), bare.width, bare.height);
    const int x0 = std::max(0, int(std::min(left.x, right.x)));
    const int x1 = std::min(bare.width, int(std::max(left.x, right.x)));
    const int browY = int(std::max(left.y, right.y));
    ASSERT_GT(x1 - x0, bare.width / 5) << "her brows in the close-up";
    ASSERT_GT(browY, 0);
    ASSERT_LT(browY, bare.height);
    for (const ItemDB* row : Rows("hat")) {
        Handler()->AttachItem(row->index, "hat");
        RunFrames(20);
        const engine::Image worn = Frame();
        // Where the hat is drawn: pixels that changed, with every neighbour
        // changed too (her idle sway moves the edges of her eyes and mouth
        // by a pixel between frames).
        std::vector<std::uint8_t> changed(std::size_t(worn.width) * worn.height, 0);
        for (int y = 0; y < worn.height; ++y)
            for (int x = 0; x < worn.width; ++x) {
                const std::uint8_t *p = bare.Pixel(x, y), *q = worn.Pixel(x, y);
                changed[std::size_t(y) * worn.width + x] =
                    std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) >= 60;
            }
        engine::Image marked = worn;
        int hat = 0, onFace = 0;
        for (int y = 1; y + 1 < worn.height; ++y)
            for (int x = 1; x + 1 < worn.width; ++x) {
                bool all = true;
                for (int dy = -1; dy <= 1 && all; ++dy)
                    for (int dx = -1; dx <= 1 && all; ++dx)
                        all = changed[std::size_t(y + dy) * worn.width + x + dx] != 0;
                if (!all) continue;
                ++hat;
                if (y > browY && x >= x0 && x < x1) {
                    ++onFace;
                    marked.Pixel(x, y)[1] = 255;  // marked for the look
                }
            }
        Shot(marked, "closeup_" + row->prefab_name);
        const float share = float(hat) / float(worn.width * worn.height);
        const float faceShare = float(onFace) / float((x1 - x0) * (worn.height - browY));
        std::printf("%s: %.1f%% of the close-up, %.2f%% of her face below the brows\n",
                    row->prefab_name.c_str(), share * 100.0f, faceShare * 100.0f);
        EXPECT_LE(share, 0.16f) << row->prefab_name << " fills the close-up";
        EXPECT_LE(faceShare, 0.005f) << row->prefab_name << " covers her face";
        Handler()->RemoveItem(row->index, "hat");
    }
}

// Every necklace lies on her: each point of it within a bead's breadth of
// the skin of her neck, collarbones and chest, none more than a few
// millimetres inside it (her idle pose moves her a little under it), and
// none further out to the side than three quarters of the way from her
// neck to the point of either shoulder (not slung over the shoulders like
// a shawl).
TEST_F(AccessoryFit, NecklacesLieOnHerNeckAndCollarbones) {
    GameObject* neck = Bone("Neck");
    GameObject* chest = Bone("Chest");
    GameObject* armL = Bone("UpperArm.L");
    GameObject* armR = Bone("UpperArm.R");
    GameObject* upper = Bone("Body_Upper");
    ASSERT_TRUE(neck && chest && armL && armR && upper);
    auto* skin = upper->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    const glm::vec3 n = neck->transform().position(), l = armL->transform().position(),
                    r = armR->transform().position();
    // A centimetre of her: the neck joint stands 17 cm above the chest joint.
    const float cm = glm::length(n - chest->transform().position()) / 17.0f;
    const glm::vec3 across = glm::normalize(l - r);
    const float shoulder = 0.5f * glm::length(l - r);
    const auto rows = Rows("necklace");
    ASSERT_GE(rows.size(), 8u);
    for (const ItemDB* row : rows) {
        Handler()->AttachItem(row->index, "necklace");
        RunFrames(3);
        GameObject* worn = Handler()->GetCurrentItem(EquipPosition::Necklace);
        ASSERT_NE(worn, nullptr) << row->prefab_name;
        const Drawn necklace = DrawnOf(*worn);
        ASSERT_FALSE(necklace.points.empty()) << row->prefab_name;
        Drawn body;
        std::vector<glm::vec3> normals;
        skin->BakeMesh(body.points, &normals);
        // The necklace's box.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const glm::vec3& p : necklace.points) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        lo -= glm::vec3(3.0f * cm);
        hi += glm::vec3(3.0f * cm);
        // Her skin near the necklace: each triangle with its outward normal.
        std::vector<std::array<glm::vec3, 4>> near;
        const auto& idx = skin->mesh->indices;
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
            const glm::vec3 a = body.points[idx[i]], b = body.points[idx[i + 1]], c = body.points[idx[i + 2]];
            const glm::vec3 m = (a + b + c) / 3.0f;
            if (glm::all(glm::greaterThanEqual(m, lo)) && glm::all(glm::lessThanEqual(m, hi)))
                near.push_back({a, b, c, normals[idx[i]] + normals[idx[i + 1]] + normals[idx[i + 2]]});
        }
        ASSERT_GT(near.size(), 50u) << row->prefab_name << ": her skin under it";
        float farthest = 0.0f, deepest = 0.0f, widest = 0.0f;
        for (const glm::vec3& p : necklace.points) {
            float best = 1e9f, side = 0.0f;
            for (const auto& t : near) {
                const glm::vec3 q = ClosestOnTriangle(p, t[0], t[1], t[2]);
                const float d = glm::length(p - q);
                if (d >= best) continue;
                best = d;
                side = glm::dot(p - q, t[3]);  // which side of her skin
            }
            farthest = std::max(farthest, best);
            if (side < 0.0f) deepest = std::max(deepest, best);
            widest = std::max(widest, std::abs(glm::dot(p - n, across)));
        }
        std::printf(
            "%s: at most %.2f cm off her skin, %.2f cm in it, %.0f%% of the way to the shoulder point\n",
            row->prefab_name.c_str(), farthest / cm, deepest / cm, 100.0f * widest / shoulder);
        // A pearl's far side stands its breadth (under 1 cm) off the skin.
        EXPECT_LE(farthest, 1.1f * cm) << row->prefab_name << " stands off her skin";
        EXPECT_LE(deepest, 0.3f * cm) << row->prefab_name << " sinks into her skin";
        EXPECT_LE(widest, 0.75f * shoulder) << row->prefab_name << " lies out on her shoulders";
    }
}

// The bunny hood's ears are plush: cut across halfway up, each is at least
// two fifths as thick (front to back) as it is wide.
TEST_F(AccessoryFit, BunnyHoodEarsHaveThickness) {
    const ItemDB* hood = nullptr;
    for (const ItemDB* row : Rows("hat"))
        if (row->prefab_name == "Hat_BunnyHood01") hood = row;
    if (!hood) GTEST_SKIP() << "the build has no bunny hood";
    Handler()->AttachItem(hood->index, "hat");
    RunFrames(20);
    GameObject* worn = Handler()->currentHat();
    ASSERT_NE(worn, nullptr);
    const Drawn drawn = DrawnOf(*worn);
    for (const char* side : {"L", "R"}) {
        SCOPED_TRACE(std::string("ear ") + side);
        GameObject* b1 = worn->FindDeep(std::string("Hat_Ear") + side + "_1");
        GameObject* b2 = worn->FindDeep(std::string("Hat_Ear") + side + "_2");
        ASSERT_TRUE(b1 && b2);
        // The plane across the ear halfway along its middle bone.
        const glm::vec3 p1 = b1->transform().position(), p2 = b2->transform().position();
        const glm::vec3 centre = 0.5f * (p1 + p2), along = glm::normalize(p2 - p1);
        const float reach = glm::length(p2 - p1);
        std::vector<glm::vec3> cut;
        for (const auto& t : drawn.triangles)
            for (int e = 0; e < 3; ++e) {
                const glm::vec3 a = drawn.points[t[e]], b = drawn.points[t[(e + 1) % 3]];
                const float da = glm::dot(a - centre, along), db = glm::dot(b - centre, along);
                if ((da < 0) == (db < 0)) continue;
                const glm::vec3 q = a + (b - a) * (da / (da - db));
                if (glm::length(q - centre) < reach) cut.push_back(q);
            }
        ASSERT_GE(cut.size(), 8u) << "the ear's section";
        // Its width: the two points farthest apart; its thickness: the
        // section's extent across that, in the plane.
        glm::vec3 wa = cut[0], wb = cut[0];
        float width = 0.0f;
        for (const auto& a : cut)
            for (const auto& b : cut)
                if (glm::length(a - b) > width) {
                    width = glm::length(a - b);
                    wa = a;
                    wb = b;
                }
        const glm::vec3 w = glm::normalize(wb - wa), thin = glm::normalize(glm::cross(along, w));
        float lo = 1e9f, hi = -1e9f;
        for (const auto& q : cut) {
            lo = std::min(lo, glm::dot(q - centre, thin));
            hi = std::max(hi, glm::dot(q - centre, thin));
        }
        std::printf("ear %s: %.3f thick, %.3f wide\n", side, hi - lo, width);
        EXPECT_GE(hi - lo, 0.4f * width) << "a flat ear";
    }
}

}  // namespace
