// Every room from every side, on the built content: at the orbit angles and
// framings a player reaches, no room piece hides any of her (she is drawn with
// and without the room and her pixels compared), and in the chair pose every
// room's stool stands under her seat at each framing's height.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/script_runner.h"
#include "app_fixture.h"
#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/core/time.h"
#include "engine/media/image.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui_system.h"

namespace {

// One view: a preset with the user's pitch on top, at every yaw of kYaws.
struct View {
    int preset;
    float pitch;
};
constexpr View kViews[] = {{0, -20.0f}, {0, 0.0f}, {0, 20.0f}, {2, 0.0f}, {3, -20.0f}, {4, 20.0f}};
constexpr float kYaws[] = {0.0f, 45.0f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f};

// Her pixels away from her outline, as drawn with no room.
struct Silhouette {
    std::string name;
    std::vector<int> pixels;  // y * width + x
    std::vector<std::uint8_t> colors;
};

class RoomViews : public PlayCameraFixture {
protected:
    void SetUp() override {
        PlayCameraFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Her contact shadow darkens whatever is under her; it is not her.
        if (auto* shadow = handler_->gameObject().GetComponent<engine::ContactShadow>())
            shadow->SetEnabled(false);
        Context()->HideUICamera();
        engine::Time::SetTimeScale(0.0f);  // the idle sway stands still between frames
        rooms_ = StyleDB::GetItemDBList("bg");
        ASSERT_NE(rooms_, nullptr);
        ASSERT_FALSE(rooms_->empty());
        ASSERT_NE(handler_->background_loc, nullptr);
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1.0f);
        PlayCameraFixture::TearDown();
    }

    void Look(int preset, float yaw, float pitch) {
        handler_->SetCameraPreset(preset, true);
        control_->UserRotateX_Accum = yaw;
        control_->UserRotateY_Accum = pitch;
        control_->SetCamera(control_->DistFromTarget, control_->OrbiterHeight, false, control_->FieldOfView);
    }

    Silhouette Bare(const std::string& name) {
        handler_->background_loc->SetActive(false);
        auto frame = app_->RunFrameAndCapture();
        handler_->background_loc->SetActive(true);
        Silhouette her{name, {}, {}};
        if (!frame) {
            ADD_FAILURE() << "no frame";
            return her;
        }
        const int w = frame->width, h = frame->height, r = 2;
        const std::uint8_t* clear = frame->Pixel(0, 0);
        auto drawn = [&](int x, int y) {
            const std::uint8_t* p = frame->Pixel(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(clear[c])) > 12) return true;
            return false;
        };
        for (int y = r; y < h - r; ++y)
            for (int x = r; x < w - r; ++x) {
                bool inner = true;
                for (int dy = -r; dy <= r && inner; ++dy)
                    for (int dx = -r; dx <= r && inner; ++dx) inner = drawn(x + dx, y + dy);
                if (!inner) continue;
                her.pixels.push_back(y * w + x);
                const std::uint8_t* p = frame->Pixel(x, y);
                her.colors.insert(her.colors.end(), p, p + 3);
            }
        return her;
    }

    // The share of her pixels the room changes.
    double HiddenShare(const Silhouette& her) {
        auto frame = app_->RunFrameAndCapture();
        if (!frame || her.pixels.empty()) {
            ADD_FAILURE() << "no frame or no girl";
            return 1.0;
        }
        std::size_t hidden = 0;
        for (std::size_t i = 0; i < her.pixels.size(); ++i) {
            const std::uint8_t* p = frame->Pixel(her.pixels[i] % frame->width, her.pixels[i] / frame->width);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(her.colors[i * 3 + std::size_t(c)])) > 24) {
                    ++hidden;
                    break;
                }
        }
        return double(hidden) / double(her.pixels.size());
    }

    void PutOnRoom(const ItemDB& room) {
        handler_->AttachItem(room.index, "bg");
        RunFrames(2);  // the room it replaces goes at the end of a frame
    }

    const std::vector<ItemDB>* rooms_ = nullptr;
};

TEST_F(RoomViews, NoRoomHidesAnyOfHerFromAnyOrbitAngle) {
    for (const ItemDB& room : *rooms_) {
        SCOPED_TRACE(room.prefab_name);
        PutOnRoom(room);
        for (const View& v : kViews)
            for (const float yaw : kYaws) {
                Look(v.preset, yaw, v.pitch);
                // Drawn without the room and with it in the same pose, one frame apart.
                const Silhouette her = Bare(fmt::format("preset {} yaw {} pitch {}", v.preset, yaw, v.pitch));
                ASSERT_GT(her.pixels.size(), 1000u) << her.name;
                EXPECT_LE(HiddenShare(her), 0.005) << her.name;
            }
    }
}

// In the chair pose her seat (the lowest skin of her lower body within a
// hand of the stool's centre) rests on the stool's top in every room, at the
// whole-body height and at the framings that lift her.
TEST_F(RoomViews, InTheChairPoseEveryRoomsStoolIsUnderHerSeat) {
    constexpr float kMetre = 5.65f;
    auto* lower = handler_->lowerBody
                      ? handler_->lowerBody->GetComponentInChildren<engine::SkinnedMeshRenderer>(
                            engine::IncludeInactive::Yes)
                      : nullptr;
    ASSERT_NE(lower, nullptr);
    for (const ItemDB& room : *rooms_) {
        SCOPED_TRACE(room.prefab_name);
        PutOnRoom(room);
        engine::GameObject* bg = handler_->GetCurrentItem(EquipPosition::Background);
        ASSERT_NE(bg, nullptr);
        engine::GameObject* seat = bg->FindDeep("Seat");
        ASSERT_NE(seat, nullptr);
        handler_->AttachItem(0, "animation");
        EXPECT_FALSE(seat->activeSelf()) << "the stool stands only in the chair pose";
        handler_->AttachItem(5, "animation");
        for (const int preset : {0, 2, 1}) {
            SCOPED_TRACE(preset);
            handler_->SetCameraPreset(preset, true);
            RunFrames(1);
            ASSERT_TRUE(seat->activeInHierarchy());
            auto* stool = seat->GetComponent<engine::MeshRenderer>();
            ASSERT_NE(stool, nullptr);
            glm::vec3 lo, hi;
            stool->WorldBounds(lo, hi);
            const glm::vec2 centre = 0.5f * glm::vec2(lo.x + hi.x, lo.z + hi.z);
            std::vector<glm::vec3> skin;
            lower->BakeMesh(skin);
            float bottom = std::numeric_limits<float>::max();
            for (const glm::vec3& p : skin)
                if (glm::length(glm::vec2(p.x, p.z) - centre) < 0.08f * kMetre)
                    bottom = std::min(bottom, p.y);
            ASSERT_LT(bottom, std::numeric_limits<float>::max()) << "none of her is over the stool";
            // Within 3 cm either way: on it, neither floating nor sunk in.
            EXPECT_NEAR(bottom, hi.y, 0.03f * kMetre);
            // The stool reaches the floor it stands on.
            EXPECT_LT(lo.y, 0.0f);
        }
    }
}

// A drag tilts the camera down until it is just above the floor and no
// further: under the floor, drawn one-sided, the room would show no ground
// under her feet.
TEST_F(RoomViews, ATiltNeverTakesTheCameraUnderTheFloor) {
    Context()->ShowUICamera();
    app_->LayoutUi();
    ASSERT_EQ(engine::ui::UiSystem::Get().HitTest({270, 400}), nullptr);
    for (const int preset : {0, 3, 4}) {
        SCOPED_TRACE(preset);
        handler_->SetCameraPreset(preset, true);
        for (const char* drag : {"drag 270 400 0 300", "drag 270 400 0 -300", "drag 270 400 0 -300"}) {
            SCOPED_TRACE(drag);
            ScriptRunner runner(*app_, "tilt.vks");
            ASSERT_TRUE(runner.Run(drag)) << runner.failure();
            EXPECT_GE(control_->camera()->transform().position().y, CameraControl::kFloorClearance - 1e-3f);
            EXPECT_GE(control_->UserRotateY_Accum, CameraControl::RotateDownLimit);
            EXPECT_LE(control_->UserRotateY_Accum, CameraControl::RotateUpLimit);
        }
    }
}

}  // namespace
