// Framing in the running app on the built character: the preset button and
// its label, the look-at button, the item panel switching the set, the
// makeup close-up entered and left through the main categories, and what
// the frames show: the whole body for preset 0, the face large in makeup,
// and at both portrait sizes the whole-body presets filling the view above
// the item panel with all of her, her raised hands included.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/game_context.h"
#include "app_fixture.h"
#include "camera/camera_control.h"
#include "capture/gif_screenshot.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "engine/animation/look_at.h"
#include "engine/media/image.h"
#include "engine/render/mesh_contact_shadow.h"
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

// Where her skin falls in a frame drawn without the UI.
struct SkinBox {
    int count = 0;
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
};

// Skin and its shade: warm, red above blue; the room's wall is cool (blue above red).
SkinBox MeasureSkin(engine::Image& frame) {
    SkinBox box;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.Pixel(x, y);
            if (p[0] < 150 || p[0] < p[2] + 12 || p[0] < p[1]) continue;
            ++box.count;
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
        }
    return box;
}

class FramingApp : public PlayCameraFixture {
protected:
    std::string Label() const {
        auto* text = Context()->labelPresetNumber->GetComponentInChildren<engine::ui::Text>();
        return text ? text->text() : "(no label)";
    }
    // Her skin in a frame with the UI left out.
    SkinBox SkinWithoutUi() {
        // The room's background has warm colours of its own.
        if (handler_->background_loc) handler_->background_loc->SetActive(false);
        Context()->HideUICamera();
        auto frame = app_->RunFrameAndCapture();
        Context()->ShowUICamera();
        if (!frame) {
            ADD_FAILURE() << "no frame";
            return {};
        }
        return MeasureSkin(*frame);
    }
};

TEST_F(FramingApp, ThePresetButtonCyclesThePresetsAndItsLabelCounts) {
    EXPECT_EQ(Context()->currentCameraIndex, 0);
    EXPECT_EQ(Label(), "1");
    EXPECT_EQ(handler_->curSelectedCameraPreset.index, 0);
    const int count = static_cast<int>(StyleDB::CameraSettings().size());
    ASSERT_GE(count, 3);
    control_->UserRotateX_Accum = 25.0f;
    for (int press = 1; press <= count; ++press) {
        SCOPED_TRACE(press);
        Message("CameraModeChange");
        const int expected = press % count;
        EXPECT_EQ(Context()->currentCameraIndex, expected);
        EXPECT_EQ(handler_->curSelectedIndexCameraPreset, expected);
        EXPECT_EQ(handler_->curSelectedCameraPreset.index, expected);
        EXPECT_EQ(Label(), std::to_string(expected + 1));
        EXPECT_EQ(control_->UserRotateX_Accum, 0.0f);  // a chosen preset drops the user's orbit
    }
}

TEST_F(FramingApp, TheLookAtButtonSwitchesTheHeadAndItsMark) {
    ASSERT_FALSE(handler_->GetLookAtCameraState());
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        Message("ChangeLookAtLock");
        EXPECT_EQ(Context()->bOnLookCamera, on);
        EXPECT_EQ(handler_->GetLookAtCameraState(), on);
        EXPECT_EQ(handler_->lookAtHead->lookEnabled(), on);
        EXPECT_EQ(Context()->LookCameraToggleImage->activeSelf(), on);
    }
}

TEST_F(FramingApp, ThePanelSwitchesTheSetAndMakeupIsACloseUpUntilAnotherCategory) {
    Message("ItemListToggle");  // hidden: set 2
    EXPECT_TRUE(handler_->isHideMainMenu);
    const CameraDB& full = StyleDB::CameraSettings()[0];
    EXPECT_EQ(control_->DistFromTarget, glm::vec3(full.pos_x2, full.pos_y2, full.pos_z2));
    Message("ItemListToggle");
    EXPECT_FALSE(handler_->isHideMainMenu);
    EXPECT_EQ(control_->DistFromTarget, glm::vec3(full.pos_x1, full.pos_y1, full.pos_z1));

    const glm::vec3 before = control_->camera()->transform().position();
    Context()->HandleMainCategory("makeup");
    EXPECT_EQ(handler_->curSelectedCameraPreset.index, 1);
    Context()->HandleMainCategory("makeup");  // every press frames her again
    Context()->HandleMainCategory("props");
    const glm::vec3 after = control_->camera()->transform().position();
    EXPECT_NEAR(glm::length(after - before), 0.0f, 1e-3f);
}

// Preset 0 with the menu hidden (the save preview, photos) holds all of her
// inside the portrait crop the slot preview is cut from, and most of its
// height; the makeup close-up fills the view with her face.
TEST_F(FramingApp, PresetZeroShowsTheWholeBodyAndMakeupTheFaceLarge) {
    Message("ItemListToggle");
    const SkinBox whole = SkinWithoutUi();
    ASSERT_GT(whole.count, 0);
    const int height = 960, width = 540;
    // The crop's rectangle counts rows from the bottom; SkinBox from the top.
    const GifScreenShot::PreviewRect crop = GifScreenShot::PreviewCrop(width, height);
    const int cropTop = height - (crop.y + crop.height), cropBottom = height - 1 - crop.y;
    EXPECT_GT(whole.top, cropTop);                           // head inside the preview
    EXPECT_LT(whole.bottom, cropBottom);                     // feet inside the preview
    EXPECT_GT(whole.bottom - whole.top, crop.height * 0.8);  // and she is most of its height
    EXPECT_GT(whole.left, crop.x);
    EXPECT_LT(whole.right, crop.x + crop.width);

    Message("ItemListToggle");
    Context()->HandleMainCategory("makeup");
    const SkinBox face = SkinWithoutUi();
    // The face spans most of the width and covers a large share of the view.
    EXPECT_GT(face.right - face.left, width * 0.6);
    EXPECT_GT(face.count, whole.count * 2);
    EXPECT_LT(face.top, height / 3);
}

// A background's props stay behind her: at the whole-body, upper-body and
// three-quarter presets every room leaves the skin she shows without it as it
// was (a desk or a plant near the camera would cover part of her).
TEST_F(FramingApp, NoBackgroundCoversHerAtThePresets) {
    const std::vector<ItemDB>* rooms = StyleDB::GetItemDBList("bg");
    ASSERT_NE(rooms, nullptr);
    ASSERT_FALSE(rooms->empty());
    ASSERT_NE(handler_->background_loc, nullptr);
    int preset = 0;
    for (const int want : {0, 2, 3}) {
        while (preset != want) {
            Message("CameraModeChange");
            preset = Context()->currentCameraIndex;
        }
        SCOPED_TRACE("preset " + std::to_string(want));
        Context()->HideUICamera();
        handler_->background_loc->SetActive(false);
        auto bare = app_->RunFrameAndCapture();
        handler_->background_loc->SetActive(true);
        ASSERT_TRUE(bare);
        // Her skin away from its outline, where a room behind her changes nothing.
        const int w = bare->width, h = bare->height, r = 2;
        auto skin = [&](int x, int y) {
            const std::uint8_t* p = bare->Pixel(x, y);
            return p[0] >= 150 && p[0] >= p[2] + 12 && p[0] >= p[1];
        };
        std::vector<std::pair<int, int>> inner;
        for (int y = r; y < h - r; ++y)
            for (int x = r; x < w - r; ++x) {
                bool all = true;
                for (int dy = -r; dy <= r && all; ++dy)
                    for (int dx = -r; dx <= r && all; dx += 1) all = skin(x + dx, y + dy);
                if (all) inner.emplace_back(x, y);
            }
        ASSERT_GT(inner.size(), 1000u);
        for (const ItemDB& room : *rooms) {
            SCOPED_TRACE(room.prefab_name);
            handler_->AttachItem(room.index, "bg");
            RunFrames(2);  // the room it replaces goes at the end of a frame
            auto frame = app_->RunFrameAndCapture();
            ASSERT_TRUE(frame);
            std::size_t covered = 0;
            for (const auto& [x, y] : inner) {
                const std::uint8_t* a = bare->Pixel(x, y);
                const std::uint8_t* b = frame->Pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(a[c]) - int(b[c])) > 24) {
                        ++covered;
                        break;
                    }
            }
            EXPECT_LT(covered, inner.size() / 100)
                << covered << " of " << inner.size() << " skin pixels covered";
        }
        Context()->ShowUICamera();
    }
}

// ---- the whole-body presets at both portrait sizes ------------------------------------

enum PresetRow { WholeBody = 0, ThreeQuarter = 3, HighAngle = 4 };
enum PoseRow { Idle = 0, Wave = 7, Heart = 9 };
constexpr int kBunHair = 45;  // a bun high on her crown: the top of her is the hair

struct ScreenSize {
    int width, height;
};

// The rows and columns of her silhouette: everything drawn over the clear
// colour of a frame without the room.
struct Extent {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    bool empty() const { return bottom < 0; }
    void Add(const Extent& e) {
        top = std::min(top, e.top);
        bottom = std::max(bottom, e.bottom);
        left = std::min(left, e.left);
        right = std::max(right, e.right);
    }
};

Extent MeasureSilhouette(engine::Image& frame) {
    Extent e;
    const std::uint8_t* clear = frame.Pixel(0, 0);
    const int cr = clear[0], cg = clear[1], cb = clear[2];
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.Pixel(x, y);
            if (std::abs(p[0] - cr) <= 12 && std::abs(p[1] - cg) <= 12 && std::abs(p[2] - cb) <= 12) continue;
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
        }
    return e;
}

class PresetFraming : public AppFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        windowSize_ = {GetParam().width, GetParam().height};
        ASSERT_NO_FATAL_FAILURE(Boot({}, NeedsDrawing::Yes));
        ASSERT_NO_FATAL_FAILURE(ToPlay());
        handler_ = Context()->modelHandler.get();
        ASSERT_NE(handler_, nullptr) << "the built character is missing";
        ASSERT_NE(handler_->background_loc, nullptr);
        app_->LayoutUi();
        auto panel = engine::ui::UiSystem::Get().ScreenRectOf(*Context()->inGameSubPanel);
        ASSERT_TRUE(panel);
        panelTop_ = int(panel->y);
        ASSERT_GT(panelTop_, GetParam().height / 3);
        Context()->ItemButtonClicked(kBunHair, "hair");
        // Her contact shadow darkens the floor under her; it is not her.
        if (auto* shadow = handler_->gameObject().GetComponent<engine::ContactShadow>())
            shadow->SetEnabled(false);
        Context()->HideUICamera();
        handler_->background_loc->SetActive(false);
    }
    void TearDown() override {
        if (Context()) Context()->ShowUICamera();
        AppFixture::TearDown();
    }
    void Pose(int row) {
        Context()->ItemButtonClicked(row, "animation");
        RunFrames(2);
    }
    // Her silhouette over a second of her pose's motion (the idle sway, the
    // wave), at a preset with the item panel shown or hidden.
    Extent Framed(int preset, bool panelHidden) {
        if (handler_->isHideMainMenu != panelHidden) Message("ItemListToggle");
        Context()->SetCameraByDB(preset);
        Extent all;
        for (int sample = 0; sample < 4; ++sample) {
            RunFrames(sample == 0 ? 1 : 9);
            auto frame = app_->RunFrameAndCapture();
            if (!frame) {
                ADD_FAILURE() << "no frame";
                return {};
            }
            all.Add(MeasureSilhouette(*frame));
        }
        return all;
    }
    // The rows she has to herself: above the item panel, or the whole frame with it hidden.
    int ViewHeight(bool panelHidden) const { return panelHidden ? GetParam().height : panelTop_; }

    ModelHandler* handler_ = nullptr;
    int panelTop_ = 0;
};

// Standing, all of her (the bun on her crown to her soles) fills about four
// fifths of the height she is shown in, with room above and below: at the
// high angle her feet stay in view, and she keeps inside the frame's sides.
TEST_P(PresetFraming, TheWholeBodyPresetsFillFourFifthsOfTheViewWithAllOfHer) {
    Pose(Idle);
    struct Case {
        int preset;
        bool panelHidden;
    };
    // The whole-body preset with the panel hidden frames the save slot's
    // preview, whose portrait crop is shorter than the view.
    for (const Case c : {Case{WholeBody, false}, Case{ThreeQuarter, false}, Case{ThreeQuarter, true},
                         Case{HighAngle, false}, Case{HighAngle, true}}) {
        SCOPED_TRACE(fmt::format("preset {}, item panel {}", c.preset, c.panelHidden ? "hidden" : "shown"));
        const Extent her = Framed(c.preset, c.panelHidden);
        ASSERT_FALSE(her.empty());
        const int view = ViewHeight(c.panelHidden), margin = view / 50;
        const double fill = double(her.bottom - her.top + 1) / view;
        EXPECT_GE(fill, 0.72) << "rows " << her.top << ".." << her.bottom << " of " << view;
        EXPECT_LE(fill, 0.88) << "rows " << her.top << ".." << her.bottom << " of " << view;
        EXPECT_GE(her.top, margin) << "her crown";
        EXPECT_LE(her.bottom, view - margin) << "her feet";
        EXPECT_GT(her.left, 0);
        EXPECT_LT(her.right, GetParam().width - 1);
    }
}

// Her hands raised over her head (the heart) or beside it (the wave) stay in
// the three-quarter view with the panel shown and hidden.
TEST_P(PresetFraming, TheThreeQuarterKeepsHerRaisedHandsInView) {
    for (const int pose : {Heart, Wave}) {
        Pose(pose);
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(fmt::format("pose {}, item panel {}", pose, hidden ? "hidden" : "shown"));
            const Extent her = Framed(ThreeQuarter, hidden);
            ASSERT_FALSE(her.empty());
            const int view = ViewHeight(hidden);
            EXPECT_GE(her.top, view / 50) << "her hands";
            EXPECT_LE(her.bottom, view - view / 50) << "her feet";
            EXPECT_GT(her.left, 0);
            EXPECT_LT(her.right, GetParam().width - 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, PresetFraming,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 1920}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
