// Every hairstyle of the catalogue worn on the shipped character in the
// running app: seen from behind and from either side, no bare scalp shows on
// her head's upper part (the cap under the hair and, for tied styles, the hair
// combed up from the nape cover it); and long hair lies on her back at rest
// instead of standing off her, and still swings on its spring chains.
// Skipped when the build has no character.
// VORNIKA_HAIR_SHOTS=DIR also writes the frames measured, for a look.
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
#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/media/png.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"

namespace {

using engine::GameObject;

const std::filesystem::path kHairDir = std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/Item/Hair";

class HairFit : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (!std::filesystem::exists(std::filesystem::path(VORNIKA_CONTENT_ROOT) /
                                     "Resources/Character/Girl 01.glb"))
            GTEST_SKIP() << "the build has no character";
        ASSERT_NO_FATAL_FAILURE(Boot("", NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay(5));
        ASSERT_NE(Handler(), nullptr);
        Handler()->SetCameraPreset(1);  // the close-up: her head drawn large
        Context()->HideUICamera();
    }

    ModelHandler* Handler() const { return Context()->modelHandler.get(); }
    void Shot(const engine::Image& frame, const std::string& name) const {
        const char* dir = std::getenv("VORNIKA_HAIR_SHOTS");
        if (dir && *dir) (void)engine::SavePngFile(std::filesystem::path(dir) / (name + ".png"), frame);
    }
    // Pixels where her scalp is drawn: an ellipsoid close inside her skull,
    // in the frame hair is modelled in (hairTarget's: glTF axes, metres,
    // origin at the head's centre, her face towards +z), sampled above the
    // line where hair grows (the forehead, over the ears, the nape's hairline
    // low on the back of the skull), points facing the camera splatted.
    static std::vector<std::uint8_t> ScalpMask(const GameObject& target, int width, int height) {
        // The hairline's polar angle from the top by the angle round from her
        // face: above the forehead, the temples, over the ears, behind them,
        // the nape.
        static const float kHairline[][2] = {{0, 50},    {50, 62},   {75, 80},  {100, 92},
                                             {125, 112}, {150, 136}, {180, 148}};
        auto hairline = [](float phi) {
            for (int i = 1; i < 7; ++i)
                if (phi <= kHairline[i][0]) {
                    const float t = (phi - kHairline[i - 1][0]) / (kHairline[i][0] - kHairline[i - 1][0]);
                    return kHairline[i - 1][1] + t * (kHairline[i][1] - kHairline[i - 1][1]);
                }
            return kHairline[6][1];
        };
        const glm::mat4& frame = target.transform().WorldMatrix();
        const glm::vec3 eye = engine::Camera::Main()->transform().position();
        const glm::vec3 centre(0.0f, -0.014f, -0.006f), radii(0.1f, 0.145f, 0.112f);
        std::vector<std::uint8_t> mask(std::size_t(width) * height, 0);
        for (int i = 0; i <= 180; ++i) {
            const float phi = -180.0f + 2.0f * float(i);
            const float edge = hairline(std::abs(phi));
            for (int j = 0; j <= 120; ++j) {
                const float theta = edge * float(j) / 120.0f;
                const float t = glm::radians(theta), p = glm::radians(phi);
                const glm::vec3 d(std::sin(t) * std::sin(p), std::cos(t), std::sin(t) * std::cos(p));
                const glm::vec3 local = centre + d * radii;
                const glm::vec3 world(frame * glm::vec4(local, 1.0f));
                const glm::vec3 normal = glm::normalize(glm::vec3(frame * glm::vec4(d / radii, 0.0f)));
                if (glm::dot(normal, eye - world) <= 0.0f) continue;
                const glm::vec2 s = OnScreen(world, width, height);
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int x = int(s.x) + dx, y = int(s.y) + dy;
                        if (x >= 0 && y >= 0 && x < width && y < height) mask[std::size_t(y) * width + x] = 1;
                    }
            }
        }
        return mask;
    }
    std::vector<const ItemDB*> Styles() const {
        std::vector<const ItemDB*> out;
        for (const ItemDB& row : *StyleDB::hairs)
            if (row.type == "hair" && std::filesystem::exists(kHairDir / (row.prefab_name + ".glb")))
                out.push_back(&row);
        return out;
    }
};

// Her skin as drawn: light and warm, green over blue, or nearly white where
// the key light falls on it (the pink walls of her room are bluer than
// green; a hair's highlight is grey).
bool IsSkin(const std::uint8_t* p) {
    const bool warm = p[1] >= p[2] + 4 && p[0] - p[2] > 30;
    const bool lit = p[1] >= p[2] && p[2] > 225;
    return p[0] > 150 && p[0] >= p[1] && (warm || lit) && p[0] - p[2] < 110;
}

// The same colour, within what her idle sway changes between two frames.
bool Same(const std::uint8_t* p, const std::uint8_t* q) {
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 24;
}

}  // namespace

// From behind, from either side and from behind at three-quarter, her scalp
// (the skull above the line where hair grows, down to the nape's hairline
// low on the back of her head; her face, ears and neck may show) shows no
// skin under any style: measured against the same view with the hair off.
TEST_F(HairFit, NoScalpShowsFromAnySide) {
    GameObject* target = Handler()->baseBody->FindDeep("hairTarget");
    ASSERT_NE(target, nullptr);
    const auto styles = Styles();
    ASSERT_GE(styles.size(), 10u);
    const float yaws[] = {180.0f, 90.0f, -90.0f, 135.0f, -135.0f};
    CameraControl* camera = Handler()->cameraControl();
    ASSERT_NE(camera, nullptr);
    for (float yaw : yaws) {
        SCOPED_TRACE("yaw " + std::to_string(int(yaw)));
        camera->UserRotateX_Accum = yaw;
        camera->SetCamera(camera->DistFromTarget, camera->OrbiterHeight, false, camera->FieldOfView);
        for (const ItemDB* row : styles) Handler()->RemoveItem(row->index, "hair");
        RunFrames(3);
        const engine::Image bare = Frame();
        // Her scalp as drawn: points of the back and top of her skull that
        // face the camera, splatted into a mask.
        const std::vector<std::uint8_t> mask = ScalpMask(*target, bare.width, bare.height);
        int scalp = 0;
        for (int y = 0; y < bare.height; ++y)
            for (int x = 0; x < bare.width; ++x)
                scalp += mask[y * bare.width + x] && IsSkin(bare.Pixel(x, y));
        ASSERT_GT(scalp, 200) << "her bare scalp is in view";
        engine::Image marked = bare;
        for (int y = 0; y < bare.height; ++y)
            for (int x = 0; x < bare.width; ++x)
                if (mask[std::size_t(y) * bare.width + x]) marked.Pixel(x, y)[1] /= 2;
        Shot(marked, "bald_" + std::to_string(int(yaw)));
        for (const ItemDB* row : styles) {
            Handler()->AttachItem(row->index, "hair");
            RunFrames(3);
            const engine::Image worn = Frame();
            int shown = 0;
            engine::Image seen = worn;
            for (int y = 0; y < bare.height; ++y)
                for (int x = 0; x < bare.width; ++x)
                    if (mask[std::size_t(y) * bare.width + x] && IsSkin(bare.Pixel(x, y)) &&
                        IsSkin(worn.Pixel(x, y)) && Same(bare.Pixel(x, y), worn.Pixel(x, y))) {
                        ++shown;
                        seen.Pixel(x, y)[1] = 255;  // marked for the look
                    }
            Shot(seen, row->prefab_name + "_" + std::to_string(int(yaw)));
            // A few pixels where her idle sway moves the hairline's edge
            // between the two frames pass for skin.
            EXPECT_LE(shown * 200, scalp)
                << row->prefab_name << ": " << shown << " of " << scalp << " scalp pixels bare";
        }
    }
}

// Long hair at rest lies on her back: from points of her upper back (below
// her shoulders, between her shoulder blades) along the skin's normal, the
// hair that covers them lies close on her skin (her body is skinned and the
// hair has settled on its spring chains). Styles whose hair does not reach
// below her shoulder blades are left out.
TEST_F(HairFit, LongHairLiesOnHerBack) {
    GameObject* chest = Handler()->baseBody->FindDeep("Chest");
    GameObject* neck = Handler()->baseBody->FindDeep("Neck");
    GameObject* upper = Handler()->baseBody->FindDeep("Body_Upper");
    ASSERT_TRUE(chest && neck && upper);
    auto* skin = upper->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    // A centimetre of her (the content is modelled in metres and drawn at
    // her room's scale: the neck joint stands 0.17 m above the chest joint).
    const glm::vec3 c = chest->transform().position(), n = neck->transform().position();
    const float cm = glm::length(n - c) / 17.0f;
    int longStyles = 0;
    for (const ItemDB* row : Styles()) {
        Handler()->AttachItem(row->index, "hair");
        RunFrames(40);  // the spring chains settle
        std::vector<glm::vec3> body, bodyNormals, hair;
        skin->BakeMesh(body, &bodyNormals);
        std::vector<std::array<glm::vec3, 3>> tris;
        float lowest = 1e9f;
        for (auto* r : Handler()->currentHair()->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
            if (!r->mesh) continue;
            r->BakeMesh(hair);
            for (std::size_t i = 0; i + 2 < r->mesh->indices.size(); i += 3)
                tris.push_back({hair[r->mesh->indices[i]], hair[r->mesh->indices[i + 1]],
                                hair[r->mesh->indices[i + 2]]});
            for (const glm::vec3& p : hair) lowest = std::min(lowest, p.y);
        }
        // Her upper back: from 4 cm below the neck joint down to the chest
        // joint's height less 6 cm, within 7 cm of her middle, facing back
        // (she faces +z).
        const float top = n.y - 4.0f * cm, bottom = c.y - 6.0f * cm;
        if (lowest > bottom) continue;
        ++longStyles;
        std::vector<float> gaps;
        int samples = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
            const glm::vec3 p = body[i], d = glm::normalize(bodyNormals[i]);
            if (p.y > top || p.y < bottom || std::abs(p.x - c.x) > 7.0f * cm || d.z > -0.6f) continue;
            ++samples;
            float best = 1e9f;
            for (const auto& t : tris) {
                // Moller-Trumbore, either side of the triangle.
                const glm::vec3 e1 = t[1] - t[0], e2 = t[2] - t[0], q = glm::cross(d, e2);
                const float det = glm::dot(e1, q);
                if (std::abs(det) < 1e-12f) continue;
                const glm::vec3 s0 = p - t[0];
                const float u = glm::dot(s0, q) / det;
                if (u < 0.0f || u > 1.0f) continue;
                const glm::vec3 r2 = glm::cross(s0, e1);
                const float v = glm::dot(d, r2) / det;
                if (v < 0.0f || u + v > 1.0f) continue;
                const float dist = glm::dot(e2, r2) / det;
                if (dist > 0.0f && dist < best) best = dist;
            }
            if (best < 20.0f * cm) gaps.push_back(best / cm);
        }
        ASSERT_GT(samples, 20) << "points of her back";
        // Most of that part of her back is under the hair, and the hair lies
        // on it: three in four points within 2.5 cm, nine in ten within 3 cm
        // (modelled at rest within about a centimetre of her; her idle pose
        // and the spring chains settled on her colliders lift it further).
        std::sort(gaps.begin(), gaps.end());
        EXPECT_GE(gaps.size() * 2, std::size_t(samples)) << row->prefab_name << " covers her back";
        if (gaps.empty()) continue;
        const float q75 = gaps[gaps.size() * 3 / 4], q90 = gaps[gaps.size() * 9 / 10];
        std::printf("%s: %zu of %d back points under the hair, gap 75%% %.2f cm, 90%% %.2f cm\n",
                    row->prefab_name.c_str(), gaps.size(), samples, q75, q90);
        EXPECT_LE(q75, 2.5f) << row->prefab_name << " stands off her back";
        EXPECT_LE(q90, 3.0f) << row->prefab_name << " stands off her back";
    }
    EXPECT_GE(longStyles, 4);
}

// Drawn onto her back, long hair still swings: running in place, the end of
// every spring chain of the long straight hair moves against her head.
TEST_F(HairFit, LongHairSwingsOnItsSpringChains) {
    GameObject* target = Handler()->baseBody->FindDeep("hairTarget");
    GameObject* chest = Handler()->baseBody->FindDeep("Chest");
    GameObject* neck = Handler()->baseBody->FindDeep("Neck");
    ASSERT_TRUE(target && chest && neck);
    const float cm = glm::length(neck->transform().position() - chest->transform().position()) / 17.0f;
    const ItemDB* row = nullptr;
    for (const ItemDB* r : Styles())
        if (r->prefab_name == "Hair_LongStraight01") row = r;
    if (!row) GTEST_SKIP() << "the build has no long straight hair";
    Handler()->AttachItem(row->index, "hair");
    RunFrames(40);
    std::vector<GameObject*> ends;
    std::vector<GameObject*> open{Handler()->currentHair()};
    while (!open.empty()) {
        GameObject* node = open.back();
        open.pop_back();
        if (node->name().ends_with("_end")) ends.push_back(node);
        for (const auto& child : node->children()) open.push_back(child.get());
    }
    ASSERT_GE(ends.size(), 4u) << "spring chains";
    // Where each chain's end is in her head's frame.
    auto inHead = [&](GameObject* end) {
        return glm::vec3(glm::inverse(target->transform().WorldMatrix()) *
                         glm::vec4(end->transform().position(), 1.0f));
    };
    std::vector<glm::vec3> rest;
    for (GameObject* end : ends) rest.push_back(inHead(end));
    std::vector<float> moved(ends.size(), 0.0f);
    Handler()->SetAnimation("Run_Inplace_femaleStandard01");
    for (int f = 0; f < 45; ++f) {
        RunFrames(1);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const glm::vec3 d =
                glm::vec3(target->transform().WorldMatrix() * glm::vec4(inHead(ends[i]) - rest[i], 0.0f));
            moved[i] = std::max(moved[i], glm::length(d) / cm);
        }
    }
    for (std::size_t i = 0; i < ends.size(); ++i)
        EXPECT_GT(moved[i], 1.0f) << ends[i]->name() << " moved " << moved[i] << " cm against her head";
}
