// The save and load screen on the shipped content: page turning and its
// label, the drawing of used and empty slots, the confirmation popups of
// save, load and delete, and what the screen keeps between visits. Slot
// files are made directly in the data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/screens/save_mode.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_mode_panel.h"

namespace {

// Drives the save and load screen with UI messages and checks the page label, the slot drawings,
// the popups and the slot files. MakeSlot writes files for the current look, so a test calls it
// before the message that opens or redraws the page. Slots are numbered from 0 across all pages,
// three to a page, while Slot(k) and messages such as "Save2" mean a position on the current page.
// A confirmed action runs from its message through the NotifyPopup state to "NotifyOk" or
// "NotifyNo", and then back to SaveMode.
class SaveScreen : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BootToPlay());
        ASSERT_NE(Context()->savePanel.get(), nullptr);
        ASSERT_NE(Context()->savePanel->GetComponent<SaveModePanel>(), nullptr);
    }

    // Slot n holds the current look, with a 4 x 6 preview when asked.
    void MakeSlot(int n, bool withPreview = true) {
        ASSERT_TRUE(SaveData::Instance()->Save(SaveData::MakeSaveDataName(n)));
        if (!withPreview) return;
        auto bytes = SaveFileCodec::EncodePicture(engine::Image(4, 6, 4));
        ASSERT_TRUE(bytes);
        // The stream is a temporary, so it is closed at the end of this statement and the picture
        // is fully written before the screen reads it.
        std::ofstream(dir_ / SaveData::MakeSaveImageName(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }

    GameContext::SaveMode* Mode() const {
        for (auto& state : Context()->stateManager->states)
            if (state->stateName == "SaveMode") return static_cast<GameContext::SaveMode*>(state.get());
        return nullptr;
    }
    std::string PageText() const {
        return Context()->savePanel->Find("Page Text")->GetComponent<engine::ui::Text>()->text();
    }
    std::string ModeLabel() const {
        return Context()->labelSaveLoad->GetComponent<engine::ui::Text>()->text();
    }
    // Takes a position from 0, but the objects are named from 1: Slot(0) is "Slot 1".
    engine::GameObject* Slot(int k) const {
        return Context()->savePanel->Find("Slot " + std::to_string(k + 1));
    }
    // The popup's text, or "" when none is up.
    std::string Popup() const {
        // The state decides whether a popup is up, so a text left over from an earlier question is
        // not mistaken for a new one.
        if (State() != "NotifyPopup") return "";
        return Context()->notifyPopup->Find("Window/Message")->GetComponent<engine::ui::Text>()->text();
    }
};

TEST_F(SaveScreen, PagesStopAtTheFirstAndTheLast) {
    Message("SaveLoadButton");
    ASSERT_EQ(State(), "SaveMode");
    EXPECT_EQ(PageText(), "1/33");
    Message("Prev");
    EXPECT_EQ(Mode()->currentPage, 0);
    EXPECT_EQ(PageText(), "1/33");
    // 32 presses reach the last page from the first; the other eight must have no effect.
    // currentPage counts from 0 and the label from 1, so page 32 reads "33/33".
    for (int i = 0; i < 40; ++i) Message("Next");
    EXPECT_EQ(Mode()->currentPage, 32);
    EXPECT_EQ(PageText(), "33/33");
}

TEST_F(SaveScreen, UsedSlotsShowPreviewAndDeleteAndEmptySlotsTheEmptyFrame) {
    // Slot 4 is on page 4 / 3 = 1 at position 4 % 3 = 1, so it is read through Slot(1) below, and
    // slot 5 through Slot(2).
    MakeSlot(4);
    MakeSlot(5, /*withPreview=*/false);
    Message("SaveLoadButton");
    Message("Next");  // page 1: slots 3, 4, 5

    EXPECT_EQ(Slot(0)->GetComponent<engine::ui::Image>()->spriteName(), "Slot_Empty");
    EXPECT_FALSE(Slot(0)->GetChild(0)->activeSelf());
    EXPECT_FALSE(Slot(0)->GetChild(1)->activeSelf());

    EXPECT_EQ(Slot(1)->GetComponent<engine::ui::Image>()->spriteName(), "Slot_Frame");
    EXPECT_TRUE(Slot(1)->GetChild(0)->activeSelf());
    EXPECT_TRUE(Slot(1)->GetChild(1)->activeSelf());
    const auto& picture = Slot(1)->GetChild(0)->GetComponent<engine::ui::Image>()->texture();
    ASSERT_NE(picture, nullptr);
    // The 4 x 6 size is the one MakeSlot encodes, which shows that the picture came from the
    // slot's file.
    EXPECT_EQ(picture->width(), 4);
    EXPECT_EQ(picture->height(), 6);

    // The look without its preview: preview child without a picture, and the delete control.
    EXPECT_TRUE(Slot(2)->GetChild(0)->activeSelf());
    EXPECT_EQ(Slot(2)->GetChild(0)->GetComponent<engine::ui::Image>()->texture(), nullptr);
    EXPECT_TRUE(Slot(2)->GetChild(1)->activeSelf());

    Message("Prev");  // page 0 is empty: the old picture goes
    // The same slot object now stands for slot 1, which is empty. Its texture must be dropped as
    // well as hidden.
    EXPECT_EQ(Slot(1)->GetChild(0)->GetComponent<engine::ui::Image>()->texture(), nullptr);
    EXPECT_FALSE(Slot(1)->GetChild(0)->activeSelf());
}

TEST_F(SaveScreen, EachActionAsksItsQuestionAndNoWritesNothing) {
    MakeSlot(1);
    struct Case {
        const char* mode;
        const char* press;
        int question;  // -1: no popup
    };
    // Only slot 1 is used, and it is position 2 on page 0. Saving asks question 9 over a used slot
    // and 10 for an empty one, while loading or deleting an empty slot asks nothing.
    const Case cases[] = {
        {"SaveMode", "Save2", 9},  {"SaveMode", "Save1", 10},  {"LoadMode", "Save2", 11},
        {"LoadMode", "Save1", -1}, {"LoadMode", "Delete2", 8}, {"LoadMode", "Delete3", -1},
    };
    Message("SaveLoadButton");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.press);
        Message(c.mode);
        Message(c.press);
        if (c.question < 0) {
            EXPECT_EQ(State(), "SaveMode");
            // Without a popup there is no question to answer, so "NotifyNo" is not sent.
            continue;
        }
        EXPECT_EQ(Popup(), StyleDB::GetStringByIndex(c.question));
        Message("NotifyNo");
        EXPECT_EQ(State(), "SaveMode");
    }
    // Slot 1 survived the refused delete, and the refused save left slot 0 empty.
    EXPECT_TRUE(SaveData::Instance()->IsSlotSaved(1));
    EXPECT_FALSE(SaveData::Instance()->IsSlotSaved(0));
    EXPECT_FALSE(SaveData::Instance()->IsSlotSaved(2));
}

TEST_F(SaveScreen, DeleteOkRemovesBothFilesAndShowsTheEmptyFrame) {
    MakeSlot(2);
    Message("SaveLoadButton");
    // Sent without "LoadMode" first: deleting also works in the save mode the screen opens with.
    Message("Delete3");
    ASSERT_EQ(Popup(), StyleDB::GetStringByIndex(8));
    Message("NotifyOk");
    EXPECT_EQ(State(), "SaveMode");
    EXPECT_FALSE(std::filesystem::exists(dir_ / SaveData::MakeSaveDataName(2)));
    EXPECT_FALSE(std::filesystem::exists(dir_ / SaveData::MakeSaveImageName(2)));
    EXPECT_EQ(Slot(2)->GetComponent<engine::ui::Image>()->spriteName(), "Slot_Empty");
    EXPECT_FALSE(Slot(2)->GetChild(1)->activeSelf());
}

TEST_F(SaveScreen, LoadOkMakesTheSlotTheCurrentLookAndStaysInSaveMode) {
    SaveData* data = SaveData::Instance();
    data->SetEquipItem(12, "hair");
    data->SetHairPaletteIndex(7);
    // Saves the look as it stands here, with hair 12 and palette 7. The changes after it make the
    // current look differ, so the load has something to undo.
    MakeSlot(0);
    data->SetEquipItem(26, "hair");
    data->SetHairPaletteIndex(2);
    data->SetEquipItem(3, "hat");

    Message("SaveLoadButton");
    Message("LoadMode");
    Message("Save1");
    ASSERT_EQ(Popup(), StyleDB::GetStringByIndex(11));
    Message("NotifyOk");
    EXPECT_EQ(State(), "SaveMode");
    EXPECT_EQ(data->GetItemState(EquipPosition::Hair)->equipItemID, 12);
    // The slot was saved without a hat, so loading takes hat 3 off: the stored look replaces the
    // current one and is not merged into it.
    EXPECT_EQ(data->GetItemState(EquipPosition::Hat)->equipItemID, -1);
    EXPECT_EQ(data->HairPaletteIndex(), 7);
}

TEST_F(SaveScreen, LoadModeAndThePageAreKeptAfterLeaving) {
    Message("SaveLoadButton");
    EXPECT_EQ(ModeLabel(), "SAVE");
    Message("LoadMode");
    Message("Next");
    Message("Next");
    Message("Exit");
    ASSERT_EQ(State(), "Play");
    EXPECT_FALSE(Context()->savePanel->activeSelf());
    EXPECT_TRUE(Context()->basePanel->activeSelf());

    Message("SaveLoadButton");
    EXPECT_EQ(ModeLabel(), "LOAD");
    // Two "Next" presses led to page index 2, shown as 3, and neither leaving nor returning resets
    // it.
    EXPECT_EQ(PageText(), "3/33");
    EXPECT_FALSE(Context()->basePanel->activeSelf());
}

}  // namespace
