// Framing in the running app on the built character: the preset button and
// its label, the look-at button, the item panel switching the set, the
// makeup close-up entered and left through the main categories, and what
// the frames show: the whole body for preset 0, the face large in makeup.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "engine/scene/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"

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

}  // namespace
