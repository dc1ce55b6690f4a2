// Camera mode and the save slots' previews in the running app, drawn on the
// offscreen context with the real capture component: entering and leaving
// camera mode, its preset and look-at buttons, the screenshot, the share and
// the GIF with its progress popup; saving a look with its preview and
// loading it back after a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/game_context.h"
#include "app/screens/camera_mode.h"
#include "app_fixture.h"
#include "camera/camera_control.h"
#include "catalogue/style_db.h"
#include "character/color_changer.h"
#include "character/model_handler.h"
#include "engine/media/image.h"
#include "engine/media/png.h"
#include "engine/platform/platform.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"

namespace {

// Pixels warm enough to be her skin (red above green and well above blue).
int SkinPixels(const engine::Image& frame, int top = 0, int bottom = -1) {
    // A bottom below zero stands for the picture's height, so the defaults scan the whole frame.
    // The range is half open: (0, 60) counts rows 0 to 59, and an empty range gives 0.
    if (bottom < 0) bottom = frame.height;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.Pixel(x, y);
            // A pixel of (200, 170, 150) counts: 200 is at least 150, at least 150 + 12 and at
            // least 170. A light grey of (200, 200, 200) does not, because red must lead blue by
            // 12. Red equal to green still passes, so yellowish tones count as well.
            if (p[0] >= 150 && p[0] >= p[2] + 12 && p[0] >= p[1]) ++count;
        }
    return count;
}

// Adds the helpers for captures and camera mode to the drawn play screen. The suites below are
// aliases of this class, so their tests start alike, on the play screen of a freshly booted app
// with an empty data directory. handler_ and control_ are raw pointers taken once in SetUp, so a
// test that calls Restart or returns to the title must fetch them again.
class CapturesApp : public PlayCameraFixture {
protected:
    bool CanvasDrawn() const {
        return Context()->inGameCanvas->GetComponent<engine::ui::Canvas>()->drawEnabled();
    }
    std::string PopupText() const {
        // An empty text while the popup is not the current state makes a comparison with an
        // expected message fail too, so PopupText also checks that the popup is up.
        if (State() != "NotifyPopup") return "";
        return Context()->notifyPopup->Find("Window/Message")->GetComponent<engine::ui::Text>()->text();
    }
    bool PopupHasOk() const { return Context()->notifyPopup->Find("Window/OK")->activeSelf(); }
    // The cast is unchecked: it relies on the state registered under UIState::CameraMode being a
    // CameraMode. Tests use the pointer to call the recording hooks directly, without a capture.
    GameContext::CameraMode* CameraModeState() const {
        return static_cast<GameContext::CameraMode*>(
            Context()->stateManager->GetState(static_cast<std::int32_t>(UIState::CameraMode)));
    }
    // Frames until `done` holds (the GIF encoder works in the background).
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        // The condition is tested before each frame and once more after the last, so a result that
        // arrives with the final frame still counts. The sleep gives the encoder's thread real
        // time: 3000 frames last at least six seconds, where unpaced frames could run out before a
        // GIF is written.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            app_->RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    std::vector<std::filesystem::path> AlbumFiles() const {
        std::vector<std::filesystem::path> files;
        const auto album = engine::Platform::Current().GalleryRoot() / "Vornika";
        // With an error code the iterator of a missing album is simply empty, so before the first
        // capture the list has no entries instead of throwing.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(album, ec))
            files.push_back(entry.path());
        // Directory iteration has no specified order; sorting by path makes front and back the
        // same on each run.
        std::sort(files.begin(), files.end());
        return files;
    }
    // The two position sets of a preset: the tests expect set 2 while the main menu is hidden, as
    // it is in camera mode, and set 1 while it is shown.
    glm::vec3 Set2(int preset) const {
        const CameraDB& row = StyleDB::CameraSettings()[preset];
        return {row.pos_x2, row.pos_y2, row.pos_z2};
    }
    glm::vec3 Set1(int preset) const {
        const CameraDB& row = StyleDB::CameraSettings()[preset];
        return {row.pos_x1, row.pos_y1, row.pos_z1};
    }
};

using CameraModeApp = CapturesApp;

TEST_F(CameraModeApp, LeavingPutsTheMenuStateAndItsSetBack) {
    struct Case {
        bool menuHidden;
        const char* leave;
    };
    // The cases run in one app and the menu state carries over from one to the next: shown at
    // first, toggled to hidden for the second, toggled back for the third. Both values of
    // menuHidden are tried with the back button, so restoring a fixed state instead of the earlier
    // one would fail.
    for (const Case c :
         {Case{false, "CameraModeExit"}, Case{true, "BackButton"}, Case{false, "BackButton"}}) {
        SCOPED_TRACE(std::string(c.leave) + (c.menuHidden ? ", menu hidden" : ", menu shown"));
        if (handler_->isHideMainMenu != c.menuHidden) Message("ItemListToggle");
        ASSERT_EQ(handler_->isHideMainMenu, c.menuHidden);
        // A value other than zero, so that entering camera mode with the orbit dropped would show
        // in the check below.
        control_->UserRotateX_Accum = 20.0f;

        Message("CameraButton");
        ASSERT_EQ(State(), "CameraMode");
        EXPECT_TRUE(Context()->cameraPanel->activeSelf());
        for (auto* button : {&Context()->buttonPallete, &Context()->buttonReset, &Context()->buttonSaveLoad,
                             &Context()->buttonPhotoMode})
            EXPECT_FALSE((*button)->activeSelf()) << (*button)->name();
        EXPECT_TRUE(handler_->isHideMainMenu);
        EXPECT_EQ(control_->DistFromTarget, Set2(0));
        EXPECT_EQ(control_->UserRotateX_Accum, 20.0f) << "the user's orbit is kept";

        Message(c.leave);
        ASSERT_EQ(State(), "Play");
        EXPECT_FALSE(Context()->cameraPanel->activeSelf());
        EXPECT_TRUE(Context()->buttonPhotoMode->activeSelf());
        EXPECT_EQ(handler_->isHideMainMenu, c.menuHidden);
        // A menu that was hidden before stays hidden, so set 2 remains in use; a menu that was
        // shown brings set 1 back with it.
        EXPECT_EQ(control_->DistFromTarget, c.menuHidden ? Set2(0) : Set1(0));
    }
}

TEST_F(CameraModeApp, ThePresetAndLookAtButtonsWorkThere) {
    Message("CameraButton");
    Message("CameraModeChange");
    EXPECT_EQ(handler_->curSelectedIndexCameraPreset, 1);
    EXPECT_EQ(control_->DistFromTarget, Set2(1)) << "camera mode frames with set 2";
    Message("ChangeLookAtLock");
    EXPECT_TRUE(handler_->GetLookAtCameraState());
    // A message that camera mode does not know must leave the state as it is.
    Message("Unknown");
    EXPECT_EQ(State(), "CameraMode");
}

TEST_F(CameraModeApp, TheProgressPopupOnlyChangesItsText) {
    Message("CameraButton");
    GameContext::CameraMode* mode = CameraModeState();
    const std::string pattern = StyleDB::GetStringByIndex(12);
    // Guards the lambda below: without the placeholder, find returns npos and replace would throw
    // instead of giving a readable failure.
    ASSERT_NE(pattern.find("{0}"), std::string::npos);
    auto shown = [&](const std::string& percent) {
        std::string text = pattern;
        return text.replace(text.find("{0}"), 3, percent);
    };
    // The hooks are called by hand, so the reported fractions are exact and no encoder timing is
    // involved.
    mode->OnStartRecording();
    EXPECT_EQ(PopupText(), shown("0"));
    EXPECT_FALSE(PopupHasOk());
    // 0.756 is 75.6 percent and must read 75: the value is cut, not rounded, so 100 is not shown
    // before the work is done.
    mode->OnProgressRecording(0.756f);
    EXPECT_EQ(PopupText(), shown("75"));
    mode->OnProgressRecording(1.0f);
    EXPECT_EQ(PopupText(), shown("100"));
    // One close returns to camera mode.
    Context()->CloseMessagePopup();
    EXPECT_EQ(State(), "CameraMode");
    mode->OnProgressRecording(0.9f);
    EXPECT_EQ(State(), "CameraMode") << "a report never opens the popup again";
}

TEST_F(CameraModeApp, AScreenshotLeavesTheInterfaceOutAndConfirmsOnceStored) {
    Message("CameraButton");
    app_->LayoutUi();
    Message("CameraModeScreenShot");
    // Checked before a frame has run: the message itself must switch the canvas off, or the next
    // frame would be drawn with the interface in it.
    EXPECT_FALSE(CanvasDrawn());
    ASSERT_TRUE(RunUntil([&] { return State() == "NotifyPopup"; }, 20));
    EXPECT_TRUE(CanvasDrawn()) << "the interface is back with the confirmation";
    EXPECT_EQ(PopupText(), StyleDB::GetStringByIndex(13));
    EXPECT_TRUE(PopupHasOk());
    EXPECT_TRUE(Platform().shares().empty());

    const auto files = AlbumFiles();
    ASSERT_EQ(files.size(), 1u);
    auto picture = engine::LoadPngFile(files[0]);
    ASSERT_TRUE(picture) << picture.error();
    Message("NotifyOk");
    ASSERT_EQ(State(), "CameraMode");

    // The same view with and without the interface: the stored picture is the
    // one without it where the camera panel's buttons sit.
    Context()->HideUICamera();
    // Both reference frames come from the same call, with the canvas switched off for this one and
    // on for the next, so where they differ shows where the interface draws.
    auto bare = app_->RunFrameAndCapture();
    Context()->ShowUICamera();
    auto withUi = app_->RunFrameAndCapture();
    ASSERT_TRUE(bare && withUi);
    ASSERT_EQ(picture->width, bare->width);
    ASSERT_EQ(picture->height, bare->height);
    // The three channel differences are summed and must exceed 60: a shift of 20 in each channel
    // gives exactly 60 and still counts as equal, which absorbs small changes in shading.
    auto differs = [](const engine::Image& a, const engine::Image& b, int x, int y) {
        const std::uint8_t* p = a.Pixel(x, y);
        const std::uint8_t* q = b.Pixel(x, y);
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
    };
    // Where the interface draws, the stored picture looks like the bare frame
    // (the room and her idle motion change a few pixels between the frames).
    int uiPixels = 0, uiInPicture = 0;
    for (int y = 0; y < bare->height; ++y)
        for (int x = 0; x < bare->width; ++x) {
            // Pixels that the interface does not touch are left out, so her movement elsewhere in
            // the picture cannot affect the ratio.
            if (!differs(*withUi, *bare, x, y)) continue;
            ++uiPixels;
            if (differs(*picture, *bare, x, y)) ++uiInPicture;
        }
    // The ratio below needs a sample large enough to mean something. With 2000 interface pixels,
    // for example, up to 199 may differ in the stored picture.
    ASSERT_GT(uiPixels, 1000) << "the camera panel draws something";
    EXPECT_LT(uiInPicture, uiPixels / 10);
    EXPECT_GT(SkinPixels(*picture), 2000) << "she is in the picture";
}

TEST_F(CameraModeApp, AShareStoresFirstThenSharesTheStoredFile) {
    Message("CameraButton");
    Message("CameraModeShare");
    ASSERT_TRUE(RunUntil([&] { return State() == "NotifyPopup"; }, 20));
    EXPECT_EQ(PopupText(), StyleDB::GetStringByIndex(13));
    ASSERT_EQ(Platform().shares().size(), 1u);
    const auto& share = Platform().shares()[0];
    EXPECT_EQ(share.title, "Vornika");
    EXPECT_EQ(share.subject, "");
    const auto files = AlbumFiles();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(share.files.size(), 1u);
    // Compared as paths, not as strings, so a different spelling of the separators does not
    // matter. The shared file must be the one in the album, not a temporary copy.
    EXPECT_EQ(std::filesystem::path(share.files[0].first), files[0]);

    // A plain screenshot afterwards shares nothing.
    Message("NotifyOk");
    Message("CameraModeScreenShot");
    ASSERT_TRUE(RunUntil([&] { return State() == "NotifyPopup"; }, 20));
    EXPECT_EQ(Platform().shares().size(), 1u);
}

TEST_F(CameraModeApp, AGifShowsItsProgressAndGivesTheButtonsBackWhenStored) {
    // Left while its frames are taken, the GIF still closes its popup, over the play screen.
    for (bool leaveEarly : {false, true}) {
        SCOPED_TRACE(leaveEarly ? "camera mode left during the capture" : "in camera mode");
        // The album is not emptied between the two passes, so the count is taken anew: the first
        // pass goes from 0 to 1 files, the second from 1 to 2.
        const std::size_t before = AlbumFiles().size();
        Message("CameraButton");
        Message("CameraModeGif");
        EXPECT_TRUE(CanvasDrawn()) << "the interface stays during a GIF";
        // Sent before a frame has run since the GIF was requested, so camera mode is left while
        // the capture is still at its beginning. The popup must then return to the play screen it
        // was opened over.
        if (leaveEarly) Message("CameraModeExit");
        const std::string after = leaveEarly ? "Play" : "CameraMode";
        // The popup marks the end of taking frames and the start of encoding. It has no OK button,
        // so the player cannot close it by that button and the capture has to.
        ASSERT_TRUE(RunUntil([&] { return State() == "NotifyPopup"; }, 200)) << "encoding never began";
        EXPECT_FALSE(PopupHasOk());
        ASSERT_TRUE(RunUntil([&] { return State() != "NotifyPopup"; })) << "the GIF never completed";
        EXPECT_EQ(State(), after);
        const auto files = AlbumFiles();
        ASSERT_EQ(files.size(), before + 1);
        EXPECT_EQ(files.back().extension(), ".gif");
        if (!leaveEarly) {
            // The preset moving from 0 to 1 shows that camera mode accepts its buttons again.
            // Leaving afterwards puts the app back on the play screen, where the second pass
            // starts.
            Message("CameraModeChange");
            EXPECT_EQ(handler_->curSelectedIndexCameraPreset, 1);
            Message("CameraModeExit");
        }
    }
}

// ---- save slots with previews ----------------------------------------------------------------

using SavePreviewApp = CapturesApp;

TEST_F(SavePreviewApp, TheHooksRunInOrderAndTheViewComesBack) {
    // The user has turned the view.
    control_->UserRotateX_Accum = 30.0f;
    // Applies the present distance and height once more so that the camera takes up the turned
    // view now; the position read next is the one the save must bring back.
    control_->SetCamera(control_->DistFromTarget, control_->OrbiterHeight, false);
    const glm::vec3 before = control_->camera()->transform().position();
    std::vector<std::string> events;
    bool framedOnStart = false;
    // The hooks are passed as complete, start, end but run as start, end, complete. The start and
    // end hooks call the context's own ones, so the test sees the interface exactly as these leave
    // it.
    SaveData::Instance()->SaveSlot(
        0,
        [&] {
            events.push_back("complete");
            EXPECT_TRUE(CanvasDrawn());
        },
        [&] {
            events.push_back("start");
            Context()->OnStartSaveScreenShot();
            // Sampled inside the start hook because the end hook undoes all of it; after SaveSlot
            // has finished there would be nothing left to see.
            framedOnStart = !CanvasDrawn() && handler_->isHideMainMenu &&
                            handler_->curSelectedCameraPreset.index == 0 &&
                            control_->UserRotateX_Accum == 0.0f;
        },
        [&] {
            events.push_back("end");
            Context()->OnEndSaveScreenShot();
        });
    EXPECT_EQ(events, std::vector<std::string>{"start"}) << "the start hook runs before SaveSlot returns";
    EXPECT_TRUE(framedOnStart) << "no interface, preset 0 with the user's orbit dropped";
    ASSERT_TRUE(RunUntil([&] { return events.size() == 3; }, 10));
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end", "complete"}));
    EXPECT_FALSE(handler_->isHideMainMenu);
    EXPECT_EQ(control_->UserRotateX_Accum, 30.0f);
    const glm::vec3 after = control_->camera()->transform().position();
    // A small tolerance instead of equality, since the position is computed again from the orbit
    // in floating point.
    EXPECT_LT(glm::length(after - before), 1e-3f) << "the camera is back where the user had it";
}

TEST_F(SavePreviewApp, ASavedLookComesBackWithItsPreviewAfterAReset) {
    // A look with hair, clothes, accessories and palette colours.
    Context()->ItemButtonClicked(17, "hair");
    Context()->ItemButtonClicked(18, "onepiece");
    Context()->ItemButtonClicked(6, "hat");
    Context()->ItemButtonClicked(11, "glasses");
    const auto& palette = *StyleDB::Pallets();
    ASSERT_GE(palette.size(), 5u);
    // SetColorByDB colours whatever target is current, so the target has to be set before each
    // call. Hair and eyebrows get different entries, 3 and 4, so a mix-up between them would show.
    Context()->currentColorTarget = ColorChangeTarget::Hair1;
    Context()->SetColorByDB(3);
    Context()->currentColorTarget = ColorChangeTarget::Eyebrow;
    Context()->SetColorByDB(4);
    RunFrames(2);
    SaveData* data = SaveData::Instance();
    // A copy, not a reference: the reset and the load below change the record that saveData points
    // to.
    const SaveContext saved = *data->saveData;
    ColorChanger* colors = Context()->PaletteColorChanger();
    ASSERT_NE(colors, nullptr);
    const engine::Color hairColor = colors->GetHairColor();
    const engine::Color browColor = colors->GetEyebrowColor();
    std::vector<std::string> attached;
    for (int i = 0; i < kEquipSlotCount; ++i) {
        auto* item = handler_->GetCurrentItem(static_cast<EquipPosition>(i));
        // Empty slots are kept as an empty name, so the comparison after loading also finds an
        // item that should not be there.
        attached.push_back(item ? item->name() : "");
    }

    // The room's background has warm colours of its own: off for measuring her.
    if (handler_->background_loc) handler_->background_loc->SetActive(false);
    // Saved through the screen into slot 4 (page 2, second slot).
    Message("SaveLoadButton");
    Message("Next");
    // The button counts within the page from 1 while slots count from 0: with three slots to a
    // page, the second one on page 2 is 3 + 1 = 4.
    Message("Save2");
    ASSERT_EQ(PopupText(), StyleDB::GetStringByIndex(10));
    Message("NotifyOk");
    EXPECT_EQ(State(), "SaveMode");
    // The slot counts as saved as soon as the question is answered; its preview is rendered and
    // written over the next frames, hence the wait below.
    EXPECT_TRUE(data->IsSlotSaved(4));
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(dir_ / "SaveData_4.png"); }, 10));
    EXPECT_TRUE(CanvasDrawn());

    // The page shows the new preview at once, and the preview is her whole body.
    engine::GameObject* slot = Context()->savePanel->Find("Slot 2");
    ASSERT_TRUE(slot->GetChild(0)->activeSelf());
    ASSERT_TRUE(slot->GetChild(1)->activeSelf());
    const auto& shownTexture = slot->GetChild(0)->GetComponent<engine::ui::Image>()->texture();
    ASSERT_NE(shownTexture, nullptr);
    EXPECT_EQ(shownTexture->width(), 210);
    EXPECT_EQ(shownTexture->height(), 300);
    auto preview = data->SavedScreenShot(4);
    ASSERT_TRUE(preview);
    const int skin = SkinPixels(*preview);
    EXPECT_GT(skin, 800) << "she fills the preview";
    // The preview is 300 rows high, so rows 0 to 59 are its top fifth and 240 to 299 its bottom
    // fifth. Skin in both, and none in the first 8 rows, means she is framed whole with a margin
    // above her head.
    EXPECT_GT(SkinPixels(*preview, 0, 60), 50) << "her face is near the top";
    EXPECT_GT(SkinPixels(*preview, 240, 300), 30) << "her feet are near the bottom";
    EXPECT_EQ(SkinPixels(*preview, 0, 8), 0) << "nothing of her is cut at the top";

    // Reset, then load the slot back.
    Context()->ResetModelItem();
    // With the hair gone, the matches below must come from the slot and not from a look that was
    // still on.
    ASSERT_EQ(handler_->currentHair(), nullptr);
    Message("LoadMode");
    // The same button as for saving; the mode chosen just before makes it ask about loading. The
    // screen is still on page 2, so this is slot 4 again.
    Message("Save2");
    ASSERT_EQ(PopupText(), StyleDB::GetStringByIndex(11));
    Message("NotifyOk");
    RunFrames(2);
    EXPECT_EQ(State(), "SaveMode");
    for (int i = 0; i < kEquipSlotCount; ++i) {
        SCOPED_TRACE(EquipPositionName(static_cast<EquipPosition>(i)));
        const ItemState& want = saved.itemStates[i];
        const ItemState& got = data->saveData->itemStates[i];
        EXPECT_EQ(got.equipItemType, want.equipItemType);
        EXPECT_EQ(got.equipItemID, want.equipItemID);
        EXPECT_EQ(got.color1, want.color1);
        EXPECT_EQ(got.color2, want.color2);
        auto* item = handler_->GetCurrentItem(static_cast<EquipPosition>(i));
        EXPECT_EQ(item ? item->name() : "", attached[i]);
    }
    EXPECT_EQ(data->HairPaletteIndex(), saved.hairPaletteIndex);
    EXPECT_EQ(data->BrowPaletteIndex(), saved.browPaletteIndex);
    EXPECT_EQ(colors->GetHairColor(), hairColor);
    EXPECT_EQ(colors->GetEyebrowColor(), browColor);
}

TEST_F(SavePreviewApp, ASlotThatVanishedBeforeLoadingLeavesTheWornLookOn) {
    Context()->ItemButtonClicked(17, "hair");
    // Slot 0 is written directly with hair 17, then hair 26 is put on, so the slot and the worn
    // look differ and the check below can tell them apart.
    ASSERT_TRUE(SaveData::Instance()->Save(SaveData::MakeSaveDataName(0)));
    Context()->ItemButtonClicked(26, "hair");
    Message("SaveLoadButton");
    Message("LoadMode");
    Message("Save1");
    // Removed between the question and the answer: the slot was there when the button was pressed,
    // so the failure has to be handled when the load itself runs.
    std::filesystem::remove(dir_ / "SaveData_0.dat");
    Message("NotifyOk");
    EXPECT_EQ(SaveData::Instance()->GetItemState(EquipPosition::Hair)->equipItemID, 26);
    EXPECT_NE(handler_->currentHair(), nullptr);
    EXPECT_EQ(LogCount("Try to load wrong slot number : 0"), 1);
}

}  // namespace
