// The shipped character in the running app, measured on the screen: where
// her head is drawn, its colour follows the skin item; an expression changes
// her face; heeled shoes lift her heels; every worn part with its own copy
// of the skeleton stays on her bones while she moves; seated, a skirt or a
// one-piece's skirt lies over her thighs; glasses and earrings sit at her eyes
// and ears; each mood reads apart from neutral in the close-up; the brows
// show over a fringe. Skipped when the build has no character (the content scripts did
// not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app_fixture.h"
#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/equip_position.h"
#include "character/model_handler.h"
#include "engine/media/png.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "support/known_faults.h"

namespace {

using engine::GameObject;

struct Box {
    int x0, y0, x1, y1;
};

class CharacterLook : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (!std::filesystem::exists(std::filesystem::path(VORNIKA_CONTENT_ROOT) /
                                     "Resources/Character/Girl 01.glb"))
            GTEST_SKIP() << "the build has no character";
        ASSERT_NO_FATAL_FAILURE(Boot("", NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay(5));
        ASSERT_NE(Handler(), nullptr);
        // The upper-body view: her head drawn large enough to measure.
        Handler()->SetCameraPreset(2);
        Context()->HideUICamera();  // her pixels only
    }

    ModelHandler* Handler() const { return Context()->modelHandler.get(); }
    // A frame at the start of her idle clip: frames taken so differ only by
    // what the test changed.
    engine::Image StillFrame() {
        Handler()->SetAnimatorTime(Handler()->baseBody.get(), 0.0f);
        Handler()->SyncAnimationAll();
        return Frame();
    }

    // A square round the head bone, as wide as a third of the head's drawn height.
    Box HeadBox(const engine::Image& frame) const {
        GameObject* head = Handler()->baseBody->FindDeep("Head");
        GameObject* neck = Handler()->baseBody->FindDeep("Neck");
        EXPECT_TRUE(head && neck);
        if (!head || !neck) return {0, 0, 1, 1};
        const glm::vec2 h = OnScreen(head->transform().position(), frame.width, frame.height);
        const glm::vec2 n = OnScreen(neck->transform().position(), frame.width, frame.height);
        const int half = std::max(4, int(glm::length(h - n)));
        // The face sits above the head bone's root, which is at the jaw.
        const glm::ivec2 c(int(h.x), int(h.y) - half);
        return {std::max(0, c.x - half), std::max(0, c.y - half), std::min(frame.width, c.x + half),
                std::min(frame.height, c.y + half)};
    }
    // Her face from above the brows to the chin: measured from the head
    // bone (at the jaw) up to the head's centre (hairTarget, at the brows).
    Box FaceBox(const engine::Image& frame) const {
        GameObject* head = Handler()->baseBody->FindDeep("Head");
        EXPECT_TRUE(head && Handler()->hairTarget);
        if (!head || !Handler()->hairTarget) return {0, 0, 1, 1};
        const glm::vec2 jaw = OnScreen(head->transform().position(), frame.width, frame.height);
        const glm::vec2 brows =
            OnScreen(Handler()->hairTarget->transform().position(), frame.width, frame.height);
        const float unit = std::max(4.0f, glm::length(brows - jaw));
        return {std::max(0, int(brows.x - 0.7f * unit)), std::max(0, int(brows.y - 0.3f * unit)),
                std::min(frame.width, int(brows.x + 0.7f * unit)), std::min(frame.height, int(jaw.y))};
    }
    static glm::vec3 MeanColour(const engine::Image& frame, Box box) {
        glm::dvec3 sum(0.0);
        int n = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x, ++n) {
                const std::uint8_t* p = frame.Pixel(x, y);
                sum += glm::dvec3(p[0], p[1], p[2]);
            }
        return n ? glm::vec3(sum / double(n)) : glm::vec3(0.0f);
    }
    static int Differing(const engine::Image& a, const engine::Image& b, Box box) {
        int count = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                const std::uint8_t *p = a.Pixel(x, y), *q = b.Pixel(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++count;
            }
        return count;
    }
};

TEST_F(CharacterLook, HerHeadTakesTheColourOfTheSkinItem) {
    const engine::Image fair = Frame();
    const Box box = HeadBox(fair);
    ASSERT_GT((box.x1 - box.x0) * (box.y1 - box.y0), 100);
    // Skin 6 is the darkest: the head's pixels get darker and warmer.
    Handler()->AttachItem(6, "skin");
    const engine::Image dark = Frame();
    const glm::vec3 before = MeanColour(fair, box), after = MeanColour(dark, box);
    EXPECT_LT(after.r + after.g + after.b, 0.8f * (before.r + before.g + before.b))
        << "before " << before.r << "," << before.g << "," << before.b << " after " << after.r << ","
        << after.g << "," << after.b;
    // Back to the fair skin: the head's colour comes back. (Her idle pose moves
    // her face a little between the frames, so the colour is compared, not the pixels.)
    Handler()->AttachItem(0, "skin");
    const glm::vec3 again = MeanColour(Frame(), box);
    EXPECT_LT(glm::length(again - before), 0.1f * glm::length(before))
        << "before " << before.r << "," << before.g << "," << before.b << " again " << again.r << ","
        << again.g << "," << again.b;
}

TEST_F(CharacterLook, AnExpressionChangesHerFace) {
    const engine::Image neutral = Frame();
    const Box box = HeadBox(neutral);
    const auto* expressions = StyleDB::Expressions();
    ASSERT_TRUE(expressions && expressions->size() > 2);
    Handler()->AttachItem((*expressions)[2].index, "facial");
    const engine::Image changed = Frame();
    EXPECT_GT(Differing(neutral, changed, box), 40);
}

// In the makeup close-up, each mood changes her brows, lids and mouth: a
// good share of her face's pixels, held at one moment of her idle clip.
TEST_F(CharacterLook, EachMoodReadsApartFromNeutralInTheCloseUp) {
    Handler()->SetCameraPreset(1);
    RunFrames(2);
    const engine::Image neutral = StillFrame();
    const Box box = FaceBox(neutral);
    const int area = (box.x1 - box.x0) * (box.y1 - box.y0);
    ASSERT_GT(area, 2000);
    const int idle = Differing(neutral, StillFrame(), box);
    const auto* expressions = StyleDB::Expressions();
    ASSERT_TRUE(expressions);
    auto named = [&](const std::string& icon) -> const ExpressionDB* {
        for (const ExpressionDB& row : *expressions)
            if (row.icon_name == icon) return &row;
        return nullptr;
    };
    for (const char* mood : {"smile", "sad", "angry", "pout"}) {
        SCOPED_TRACE(mood);
        const ExpressionDB* row = named(std::string("icon_facial_") + mood);
        ASSERT_NE(row, nullptr);
        Handler()->AttachItem(row->index, "facial");
        RunFrames(1);
        // A ninth of her face: brows, lids and mouth all move.
        const int changed = Differing(neutral, StillFrame(), box);
        EXPECT_GT(changed, idle + area / 9) << "of " << area << " pixels, idle " << idle;
    }
}

// Anime brows are drawn over the fringe: with a fringe down to the eyes,
// about as much of the brows shows as with the hair off her forehead.
TEST_F(CharacterLook, HerBrowsShowOverAnOpaqueFringe) {
    Handler()->SetCameraPreset(1);
    Handler()->SetEyebrowColor(engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    RunFrames(2);
    auto browPixels = [&](const engine::Image& frame) {
        const Box box = HeadBox(frame);
        int count = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                const std::uint8_t* p = frame.Pixel(x, y);
                if (p[1] > p[0] + 60 && p[1] > p[2] + 60) ++count;
            }
        return count;
    };
    const int open = browPixels(StillFrame());
    ASSERT_GT(open, 60) << "the brows show with the hair tied back";
    Handler()->AttachItem(68, "hair");  // a blunt fringe down to her lashes
    RunFrames(2);
    const int fringe = browPixels(StillFrame());
    EXPECT_GT(fringe, open * 7 / 10) << open << " without the fringe";
}

TEST_F(CharacterLook, TheHeeledFootAngleLiftsHerHeels) {
    GameObject* foot = Handler()->baseBody->FindDeep("Foot.L");
    ASSERT_NE(foot, nullptr);
    RunFrames(2);
    const float flat = foot->transform().position().y;
    // The foot-angle value every animator gets: the heeled shoes' offset_y.
    Handler()->shoesAngle = 0.8f;
    Handler()->SyncShoesAngleAll();
    RunFrames(2);
    const float heeled = foot->transform().position().y;
    const float legLength = glm::length(Handler()->baseBody->FindDeep("Hips")->transform().position() -
                                        foot->transform().position());
    EXPECT_GT(heeled - flat, 0.02f * legLength) << "flat " << flat << " heeled " << heeled;
}

TEST_F(CharacterLook, WornPartsStayOnHerBonesWhileSheMoves) {
    // A necklace and the default skirt carry their own skeleton copies.
    Handler()->AttachItem(32, "necklace");
    Handler()->SetAnimation("Pose_Wave01");
    int compared = 0;
    for (int frame = 0; frame < 12; ++frame) {
        RunFrames(3);
        for (int slot = 0; slot < kEquipSlotCount; ++slot) {
            GameObject* part = Handler()->GetCurrentItem(static_cast<EquipPosition>(slot));
            if (!part) continue;
            for (const char* bone : {"Hips", "Chest", "Neck", "LowerArm.R"}) {
                GameObject* own = part->FindDeep(bone);
                GameObject* body = Handler()->baseBody->FindDeep(bone);
                if (!own || !body) continue;
                ++compared;
                EXPECT_LT(glm::length(own->transform().position() - body->transform().position()), 1e-3f)
                    << part->name() << " " << bone << " at step " << frame;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// How far down her thighs a garment reaches when she stands: 0 at the hip
// joints, 1 at the knees, from its opaque cloth's lowest point in the rest
// pose (a sheer layer below it shows her legs through it by design).
float ThighReach(GameObject& garment) {
    float reach = 0.0f;
    for (auto* renderer : garment.GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
        if (!renderer->mesh || !renderer->isSkinned()) continue;
        const engine::Mesh& mesh = *renderer->mesh;
        int hip = -1, knee = -1;
        for (std::size_t j = 0; j < renderer->bones.size() && j < mesh.bindPoses.size(); ++j) {
            if (!renderer->bones[j]) continue;
            if (renderer->bones[j]->name() == "UpperLeg.L") hip = int(j);
            if (renderer->bones[j]->name() == "LowerLeg.L") knee = int(j);
        }
        if (hip < 0 || knee < 0) continue;
        const float hipY = glm::inverse(mesh.bindPoses[std::size_t(hip)])[3].y;
        const float kneeY = glm::inverse(mesh.bindPoses[std::size_t(knee)])[3].y;
        float hem = hipY;
        for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
            const auto& material = renderer->materials[std::min(s, renderer->materials.size() - 1)];
            if (material->name() == "UpperBody" || material->name() == "Mtl_BaseLowerBody" ||
                material->IsTransparent())
                continue;
            const auto& sub = mesh.subMeshes[s];
            for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; ++i)
                hem = std::min(hem, mesh.positions[mesh.indices[i]].y);
        }
        if (hipY > kneeY) reach = std::max(reach, std::clamp((hipY - hem) / (hipY - kneeY), 0.0f, 1.0f));
    }
    return reach;
}

// Her bare thighs from the front under the room's lights: lit skin keeps its
// own colour (key, fill and ambient once summed to white streaks down her
// legs), and where the shade falls it is warm, red over green over blue.
TEST_F(CharacterLook, HerBareLegsShowNoWhiteStreaksAndShadeWarm) {
    Handler()->SetCameraPreset(0);
    Handler()->RemoveItem(158, "skirts");
    RunFrames(2);
    const engine::Image frame = Frame();
    const char* side[2] = {"L", "R"};
    glm::vec2 hips[2], knees[2];
    for (int s = 0; s < 2; ++s) {
        GameObject* hip = Handler()->baseBody->FindDeep(std::string("UpperLeg.") + side[s]);
        GameObject* knee = Handler()->baseBody->FindDeep(std::string("LowerLeg.") + side[s]);
        ASSERT_TRUE(hip && knee);
        hips[s] = OnScreen(hip->transform().position(), frame.width, frame.height);
        knees[s] = OnScreen(knee->transform().position(), frame.width, frame.height);
    }
    // Across each thigh, half as wide as the hips are apart, from below the
    // hip joint (the underwear) down to the knee.
    const int half = std::max(3, int(0.25f * glm::length(hips[0] - hips[1])));
    int skin = 0, white = 0, warmShade = 0, shade = 0;
    for (int s = 0; s < 2; ++s)
        for (float t = 0.35f; t <= 0.9f; t += 0.01f) {
            const glm::vec2 c = glm::mix(hips[s], knees[s], t);
            for (int x = int(c.x) - half; x <= int(c.x) + half; ++x) {
                const std::uint8_t* p =
                    frame.Pixel(std::clamp(x, 0, frame.width - 1), std::clamp(int(c.y), 0, frame.height - 1));
                const int lo = std::min({p[0], p[1], p[2]});
                if (lo >= 245) ++white;
                if (p[0] > 170 && p[0] > p[2] + 8) ++skin;
                // The shade band: clearly darker than the lit skin's green.
                if (p[0] > 170 && p[1] < 200 && p[0] > p[2] + 8) {
                    ++shade;
                    warmShade += p[0] > p[1] + 12 && p[1] > p[2] + 6;
                }
            }
        }
    ASSERT_GT(skin, 200) << "her thighs are in the frame";
    EXPECT_LT(white, skin / 50) << white << " near-white of " << skin << " thigh pixels";
    if (shade > 0) {
        EXPECT_GT(warmShade, shade * 9 / 10) << warmShade << " warm of " << shade;
    }
}

// The built rows of a type whose model is built.
std::vector<const ItemDB*> BuiltCloths(const std::string& type) {
    std::vector<const ItemDB*> rows;
    for (const ItemDB& row : *StyleDB::cloths)
        if (row.type == type && std::filesystem::exists(std::filesystem::path(VORNIKA_CONTENT_ROOT) /
                                                        "Resources/Item/Cloths" / (row.prefab_name + ".glb")))
            rows.push_back(&row);
    return rows;
}

// Seated, every skirt (worn under a top) and every one-piece's skirt lies
// over her thighs as far as it reaches down them standing, and hangs
// between them: the skin left in view there, measured against the bare
// frame. (A mini skirt leaves the thighs bare in front of its hem.)
TEST_F(CharacterLook, SeatedSkirtsCoverHerThighs) {
    struct Pose {
        const char* clip;
        int limit;    // the share of the bare thigh skin allowed to show: 1 / limit
        bool skirts;  // separate skirts measured too (on the floor the top's hem hides the box)
    };
    // On the floor her hands rest on her thighs and her knees come up into
    // the box: a little more of her stays in view there.
    const Pose poses[] = {{"Sit_Chair01", 11, true}, {"Sit_Floor01", 8, false}};
    // The whole body from the front, from about the height of her lap (the
    // whole-body preset looks down on her a little; from here the cloth must
    // hang between her thighs too, and her hands, lying on them, cover less
    // of the box), the default skirt off.
    Handler()->SetCameraPreset(0);
    const glm::vec3 lapHeight{0.0f, -0.8f, -22.89f};  // preset 0 before it looked down; pivot 1.4 up
    Handler()->cameraControl()->SetCamera(lapHeight, 1.4f, true);
    Handler()->RemoveItem(158, "skirts");
    // Her lap as drawn from the front: between the hip joints (the inner
    // thighs and the gap between them), from the waist down her thighs to
    // `reach` (1: the knees; the thighs point at the camera).
    auto lap = [&](const engine::Image& frame, float reach) {
        glm::vec2 hips[2], knees[2];
        const char* side[2] = {"L", "R"};
        for (int s = 0; s < 2; ++s) {
            GameObject* hip = Handler()->baseBody->FindDeep(std::string("UpperLeg.") + side[s]);
            GameObject* knee = Handler()->baseBody->FindDeep(std::string("LowerLeg.") + side[s]);
            if (!hip || !knee) return Box{0, 0, 0, 0};
            hips[s] = OnScreen(hip->transform().position(), frame.width, frame.height);
            knees[s] = OnScreen(knee->transform().position(), frame.width, frame.height);
        }
        GameObject* waist = Handler()->baseBody->FindDeep("Spine");
        if (!waist) return Box{0, 0, 0, 0};
        const float top = OnScreen(waist->transform().position(), frame.width, frame.height).y;
        const float across = glm::length(hips[0] - hips[1]);
        const float x0 = std::min(hips[0].x, hips[1].x) + 0.1f * across;
        const float x1 = std::max(hips[0].x, hips[1].x) - 0.1f * across;
        const float y1 =
            std::max(glm::mix(hips[0].y, knees[0].y, reach), glm::mix(hips[1].y, knees[1].y, reach)) -
            0.1f * across;
        return Box{std::max(0, int(x0)), std::max(0, int(top)), std::min(frame.width, int(x1)),
                   std::min(frame.height, int(y1))};
    };
    // Her skin in the bare frame: light, warm, red over green over blue.
    auto isSkin = [](const std::uint8_t* p) {
        return p[0] > 170 && p[0] >= p[1] && p[1] + 12 >= p[2] && p[0] - p[2] > 8 && p[0] - p[2] < 90;
    };
    auto same = [](const std::uint8_t* p, const std::uint8_t* q) {
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 24;
    };
    // Separate skirts under a denim jacket (bare: the jacket alone; a light top
    // would pass for skin), one-pieces alone.
    const char* kinds[2] = {"skirts", "onepiece"};
    auto known = test_support::KnownFaults::Load();
    std::set<std::string> checked;
    for (const Pose& pose : poses) {
        for (const char* kind : kinds) {
            SCOPED_TRACE(std::string(pose.clip) + " " + kind);
            const bool onepiece = std::string(kind) == "onepiece";
            if (!onepiece && !pose.skirts) continue;
            if (onepiece)
                Handler()->RemoveItem(9, "shirts");
            else
                Handler()->AttachItem(9, "shirts");
            Handler()->SetAnimation(pose.clip);
            RunFrames(4);
            const engine::Image bare = Frame();
            auto bareIn = [&](const Box& box) {
                int count = 0;
                for (int y = box.y0; y < box.y1; ++y)
                    for (int x = box.x0; x < box.x1; ++x) count += isSkin(bare.Pixel(x, y));
                return count;
            };
            ASSERT_GT(bareIn(lap(bare, 1.0f)), 100) << "her bare thighs are in view";

            int count = 0;
            for (const ItemDB* built : BuiltCloths(kind)) {
                const ItemDB& row = *built;
                Handler()->AttachItem(row.index, row.type);
                RunFrames(2);
                GameObject* worn = Handler()->GetCurrentItem(ItemTypeToPos(row.type));
                ASSERT_NE(worn, nullptr) << row.prefab_name;
                const float reach = ThighReach(*worn);
                EXPECT_GT(reach, 0.15f) << row.prefab_name << " reaches down her thighs";
                const Box box = lap(bare, reach);
                const int bareSkin = bareIn(box);
                const engine::Image dressed = Frame();
                int shown = 0;
                for (int y = box.y0; y < box.y1; ++y)
                    for (int x = box.x0; x < box.x1; ++x)
                        shown += isSkin(bare.Pixel(x, y)) && same(bare.Pixel(x, y), dressed.Pixel(x, y));
                // A skirt standing off the lap, sunk into the thighs or
                // opening at the front leaves this skin in view; lying on
                // them and hanging between them, less (her hands and knees
                // stay in view).
                checked.insert(row.prefab_name);
                if (shown * pose.limit >= bareSkin) {
                    const std::string report = row.prefab_name + ": " + std::to_string(shown) + " of " +
                                               std::to_string(bareSkin) + " thigh pixels still show";
                    if (known.Known("uncovered", row.prefab_name, pose.clip))
                        std::printf("known, still to be mended: %s seated (%s)\n", report.c_str(), pose.clip);
                    else
                        ADD_FAILURE() << report;
                }
                Handler()->RemoveItem(row.index, row.type);
                ++count;
            }
            EXPECT_GE(count, 2);
        }
    }
    for (const std::string& mended : known.Mended("uncovered", checked))
        ADD_FAILURE() << "now covers her thighs: take \"uncovered " << mended
                      << "\" off tests/data/known_garment_faults.txt";
}

// From behind, the back of every top and one-piece's bodice shows no line
// down her spine: across each row of pixels of her back (from the waist up
// towards the shoulder blades, hair hidden), the spine's few pixels stay
// within the colours of the cloth either side of it. A seam where the
// cloth's pieces or its texture do not meet, or a crack in its shading,
// stands out of that range; folds and lighting change smoothly across it.
TEST_F(CharacterLook, NoSeamRunsDownTheSpineOfHerTops) {
    auto control = Handler()->cameraControl();
    ASSERT_NE(control, nullptr);
    // The farthest a colour channel of the spine's pixels falls outside the
    // range of the cloth's pixels on both sides, at row y.
    auto outOfRange = [](const engine::Image& frame, int centre, int y, int apart) {
        constexpr int kBand = 3;
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (int side : {-apart, apart})
            for (int x = centre + side - kBand; x <= centre + side + kBand; ++x) {
                const std::uint8_t* p = frame.Pixel(std::clamp(x, 0, frame.width - 1), y);
                for (int c = 0; c < 3; ++c)
                    lo[c] = std::min<int>(lo[c], p[c]), hi[c] = std::max<int>(hi[c], p[c]);
            }
        int worst = 0;
        for (int x = centre - kBand; x <= centre + kBand; ++x) {
            const std::uint8_t* p = frame.Pixel(std::clamp(x, 0, frame.width - 1), y);
            int out = 0;
            for (int c = 0; c < 3; ++c) out += std::max({0, p[c] - hi[c], lo[c] - p[c]});
            worst = std::max(worst, out);
        }
        return worst;
    };
    int measured = 0;
    for (const char* type : {"shirts", "onepiece"})
        for (const ItemDB* row : BuiltCloths(type)) {
            SCOPED_TRACE(row->prefab_name);
            Handler()->AttachItem(row->index, row->type);
            if (GameObject* hair = Handler()->currentHair()) hair->SetActive(false);
            Handler()->SetCameraPreset(2);
            control->UserRotateX_Accum = 180.0f;
            Handler()->SetCameraPreset(2, false);
            RunFrames(3);
            const engine::Image frame = Frame();
            GameObject* spine = Handler()->baseBody->FindDeep("Spine");
            GameObject* chest = Handler()->baseBody->FindDeep("Chest");
            GameObject* shoulder = Handler()->baseBody->FindDeep("UpperArm.L");
            ASSERT_TRUE(spine && chest && shoulder);
            const glm::vec2 waist = OnScreen(spine->transform().position(), frame.width, frame.height);
            const glm::vec2 up = OnScreen(chest->transform().position(), frame.width, frame.height);
            const glm::vec2 arm = OnScreen(shoulder->transform().position(), frame.width, frame.height);
            // Either side of the spine by a quarter of the shoulder joint's distance from it.
            const int apart = std::max(6, int(0.25f * std::abs(arm.x - up.x)));
            int rows = 0, seam = 0;
            // From the waist joint 60% of the way up to the chest joint (above
            // it, a lowered hood has its own seam down the middle).
            for (float t = 0.0f; t <= 0.6f; t += 0.01f) {
                const glm::vec2 at = glm::mix(waist, up, t);
                const int y = std::clamp(int(at.y), 0, frame.height - 1);
                ++rows;
                seam += outOfRange(frame, int(at.x), y, apart) > 36;
            }
            ASSERT_GT(rows, 20);
            EXPECT_LT(seam * 10, rows) << seam << " of " << rows << " rows of her back break at the spine";
            ++measured;
            if (GameObject* hair = Handler()->currentHair()) hair->SetActive(true);
            Handler()->RemoveItem(row->index, row->type);
        }
    EXPECT_GE(measured, 10);
}

// Standing with her arms hanging, her hands rest outside every skirt and
// one-piece's skirt, the widest too: from the front, the hand's skin is in
// view as much as it is with no skirt on (less a little that the cloth's
// edge may cover).
TEST_F(CharacterLook, StandingHerHandsRestOutsideWideSkirts) {
    auto isSkin = [](const std::uint8_t* p) {
        return p[0] > 170 && p[0] >= p[1] && p[1] + 12 >= p[2] && p[0] - p[2] > 8 && p[0] - p[2] < 90;
    };
    const char* side[2] = {"L", "R"};
    const char* hand[2] = {"LeftHand", "RightHand"};
    // Each hanging hand's box on the frame: round the middle of the palm, as
    // wide as the hand is long.
    auto handBoxes = [&](const engine::Image& frame) {
        std::vector<Box> boxes;
        GameObject* waist = Handler()->baseBody->FindDeep("Spine");
        GameObject* hips = Handler()->baseBody->FindDeep("Hips");
        GameObject* hip = Handler()->baseBody->FindDeep("UpperLeg.L");
        for (int s = 0; s < 2; ++s) {
            GameObject* wrist = Handler()->baseBody->FindDeep(hand[s]);
            GameObject* tip = Handler()->baseBody->FindDeep(std::string("Middle3.") + side[s]);
            if (!wrist || !tip || !waist || !hips || !hip) continue;
            const glm::vec3 w = wrist->transform().position(), axis = hips->transform().position();
            // A hand above her waist (raised) or against her (on the hip) is
            // not hanging by a skirt: her wrist is out from her hips' axis
            // by more than twice the hip joint is.
            const float out = glm::length(glm::vec2(w.x - axis.x, w.z - axis.z));
            const float joint = glm::length(
                glm::vec2(hip->transform().position().x - axis.x, hip->transform().position().z - axis.z));
            if (w.y > waist->transform().position().y || out < 2.0f * joint) continue;
            const glm::vec2 a = OnScreen(wrist->transform().position(), frame.width, frame.height);
            const glm::vec2 b = OnScreen(tip->transform().position(), frame.width, frame.height);
            const glm::vec2 c = 0.5f * (a + b);
            const int half = std::max(4, int(0.6f * glm::length(b - a)));
            boxes.push_back({std::max(0, int(c.x) - half), std::max(0, int(c.y) - half),
                             std::min(frame.width, int(c.x) + half),
                             std::min(frame.height, int(c.y) + half)});
        }
        return boxes;
    };
    auto skinIn = [&](const engine::Image& frame, const Box& box) {
        int count = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) count += isSkin(frame.Pixel(x, y));
        return count;
    };
    // Under a dark long-sleeved top (a light one would pass for skin), no
    // skirt; the whole body from the front.
    Handler()->RemoveItem(158, "skirts");
    Handler()->SetCameraPreset(0);
    const auto* poses = StyleDB::Animations();
    ASSERT_NE(poses, nullptr);
    int hanging = 0;
    for (const ItemDB& pose : *poses) {
        if (pose.prefab_name.rfind("Sit", 0) == 0) continue;
        SCOPED_TRACE(pose.prefab_name);
        Handler()->SetAnimation(pose.prefab_name);
        Handler()->AttachItem(9, "shirts");
        RunFrames(4);
        const engine::Image bare = Frame();
        const std::vector<Box> boxes = handBoxes(bare);
        std::vector<int> bareSkin;
        for (const Box& box : boxes) bareSkin.push_back(skinIn(bare, box));
        for (const char* kind : {"skirts", "onepiece"})
            for (const ItemDB* row : BuiltCloths(kind)) {
                if (boxes.empty()) break;
                if (std::string(kind) == "onepiece") Handler()->RemoveItem(9, "shirts");
                Handler()->AttachItem(row->index, row->type);
                RunFrames(2);
                const engine::Image dressed = Frame();
                for (std::size_t h = 0; h < boxes.size(); ++h) {
                    if (bareSkin[h] < 40) continue;  // her hand is out of view anyway
                    ++hanging;
                    const int shown = skinIn(dressed, boxes[h]);
                    EXPECT_GT(shown * 10, bareSkin[h] * 6) << row->prefab_name << ": " << shown << " of "
                                                           << bareSkin[h] << " skin pixels of a hand";
                }
                Handler()->RemoveItem(row->index, row->type);
                if (std::string(kind) == "onepiece") Handler()->AttachItem(9, "shirts");
            }
    }
    EXPECT_GT(hanging, 20) << "hands hanging by a skirt were measured";
}

// Seated on the chair and on the floor, no skirt (under a top) and no
// one-piece lets her underwear show from any camera preset. What the pants
// cover on her lower body is painted a marker green and drawn against the
// bare lower body: a pixel that turns green is underwear in view, whether
// the skirt opens at the front, sinks between her thighs or rides up.
TEST_F(CharacterLook, SeatedNoUnderwearShowsFromAnyPreset) {
    const std::filesystem::path folder = std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/Character";
    auto pants = engine::LoadPngFile(folder / "Tex_LowerBody_Underwear.png");
    auto naked = engine::LoadPngFile(folder / "Tex_LowerBody_Naked.png");
    ASSERT_TRUE(pants && naked);
    ASSERT_EQ(pants->width, naked->width);
    ASSERT_EQ(pants->height, naked->height);
    engine::Image marked = *naked;
    int painted = 0;
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x) {
            const std::uint8_t *p = pants->Pixel(x, y), *q = naked->Pixel(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 6) continue;
            std::uint8_t* m = marked.Pixel(x, y);
            m[0] = 0, m[1] = 255, m[2] = 0;
            ++painted;
        }
    ASSERT_GT(painted, 100) << "the pants are on the lower body's texture";
    const auto bareTexture = engine::Texture::FromImage(*naked);
    const auto markedTexture = engine::Texture::FromImage(std::move(marked));
    auto green = [](const std::uint8_t* p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; };

    auto known = test_support::KnownFaults::Load();
    std::set<std::string> checked;
    const char* kinds[2] = {"skirts", "onepiece"};
    for (const char* clip : {"Sit_Chair01", "Sit_Floor01"}) {
        for (const char* kind : kinds) {
            const bool onepiece = std::string(kind) == "onepiece";
            if (onepiece)
                Handler()->RemoveItem(9, "shirts");
            else
                Handler()->AttachItem(9, "shirts");
            Handler()->RemoveItem(158, "skirts");
            Handler()->SetAnimation(clip);
            RunFrames(4);
            int count = 0;
            for (const ItemDB* built : BuiltCloths(kind)) {
                const ItemDB& row = *built;
                SCOPED_TRACE(row.prefab_name + " " + clip);
                Handler()->AttachItem(row.index, row.type);
                checked.insert(row.prefab_name);
                ++count;
                int worst = 0, worstPreset = -1;
                for (int preset = 0; preset < 5; ++preset) {
                    Handler()->SetCameraPreset(preset);
                    RunFrames(3);
                    Handler()->colorChanger()->ApplyTexture(EquipPosition::LowerCloth, bareTexture);
                    const engine::Image bare = Frame();
                    Handler()->colorChanger()->ApplyTexture(EquipPosition::LowerCloth, markedTexture);
                    const engine::Image shown = Frame();
                    int inView = 0;
                    for (int y = 0; y < shown.height; ++y)
                        for (int x = 0; x < shown.width; ++x)
                            inView += green(shown.Pixel(x, y)) && !green(bare.Pixel(x, y));
                    if (inView > worst) worst = inView, worstPreset = preset;
                }
                // A few pixels at the outline are the marker bleeding
                // through the edge's antialiasing, not underwear in view.
                if (worst > 12) {
                    const std::string report = row.prefab_name + ": " + std::to_string(worst) +
                                               " underwear pixels in view from preset " +
                                               std::to_string(worstPreset);
                    if (known.Known("underwear", row.prefab_name, clip))
                        std::printf("known, still to be mended: %s seated (%s)\n", report.c_str(), clip);
                    else
                        ADD_FAILURE() << report;
                }
                Handler()->RemoveItem(row.index, row.type);
            }
            EXPECT_GE(count, 2);
        }
    }
    for (const std::string& mended : known.Mended("underwear", checked))
        ADD_FAILURE() << "now keeps her underwear out of view: take \"underwear " << mended
                      << "\" off tests/data/known_garment_faults.txt";
}

TEST_F(CharacterLook, GlassesAndEarringsSitAtHerEyesAndEars) {
    // Measured against the head: its centre (where hair and hats hang) and
    // the distance from the head bone up to it, about half the head's height.
    GameObject* head = Handler()->baseBody->FindDeep("Head");
    ASSERT_TRUE(head && Handler()->hairTarget);
    struct Case {
        int id;
        const char* type;
    };
    for (const Case& item :
         {Case{11, "glasses"}, Case{14, "glasses"}, Case{21, "earring"}, Case{27, "earring"}}) {
        SCOPED_TRACE(std::string(item.type) + " " + std::to_string(item.id));
        Handler()->AttachItem(item.id, item.type);
        RunFrames(2);
        GameObject* worn = Handler()->GetCurrentItem(ItemTypeToPos(item.type));
        ASSERT_NE(worn, nullptr);
        const glm::vec3 centre = Handler()->hairTarget->transform().position();
        const float unit = glm::length(centre - head->transform().position());
        ASSERT_GT(unit, 0.0f);
        glm::vec3 lo(1e30f), hi(-1e30f);
        float farthest = 0.0f;
        int count = 0;
        for (auto* renderer : worn->GetComponentsInChildren<engine::MeshRenderer>()) {
            const glm::mat4 model = renderer->ModelMatrix();
            for (const glm::vec3& p : renderer->mesh->positions) {
                const glm::vec3 w(model * glm::vec4(p, 1.0f));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
                farthest = std::max(farthest, glm::length(w - centre));
                ++count;
            }
        }
        ASSERT_GT(count, 0);
        const glm::vec3 mid = 0.5f * (lo + hi);
        // All of it on her head, none of it a head's height away.
        EXPECT_LT(farthest, 1.6f * unit) << "centre " << mid.x << "," << mid.y << "," << mid.z
                                         << " head centre " << centre.x << "," << centre.y << "," << centre.z;
        // Across her face: as wide as her head, centred on it.
        EXPECT_GT(hi.x - lo.x, 0.8f * unit);
        EXPECT_LT(std::abs(mid.x - centre.x), 0.1f * unit);
        if (std::string(item.type) == "glasses") {
            // The lenses at eye height, in front of the face (the head sits
            // low on the neck, its bone's root up in the jaw: a short unit).
            EXPECT_LT(std::abs(mid.y - centre.y), 0.4f * unit);
        } else {
            // Earrings hang from the ear lobes, below the eyes and above the jaw.
            EXPECT_LT(mid.y, centre.y);
            EXPECT_GT(mid.y, head->transform().position().y - 0.5f * unit);
        }
        Handler()->RemoveItem(item.id, item.type);
    }
}

}  // namespace
