// Saving a slot with its preview, with the capture replaced by a scripted
// one: the look file comes first and survives any trouble with the picture,
// the callbacks run in their order, and refused slots write nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "persistence/persistence_fixture.h"
#include "persistence/save_file_codec.h"

namespace {

using engine::LogLevel;

class SaveSlotPreview : public PersistenceTest {
protected:
    void SetUp() override {
        PersistenceTest::SetUp();
        save_->saveData = std::make_unique<SaveContext>();
        save_->SetEquipItem(12, "hair");
        save_->SetHairPaletteIndex(3);
        save_->m_accountInfo = std::make_unique<AccountInfo>();
    }

    // A capture that runs the start action at once and keeps the rest for
    // Finish, as the real one does at the end of the frame.
    void ScriptCapture() {
        save_->screenShotCapture = [this](std::function<void(engine::Image)> onComplete,
                                          SaveData::Action onStart, SaveData::Action onEnd) {
            onStart();
            pendingComplete_ = std::move(onComplete);
            pendingEnd_ = std::move(onEnd);
            return true;
        };
    }
    void Finish(engine::Image preview) {
        ASSERT_TRUE(pendingComplete_) << "no capture was started";
        pendingEnd_();
        pendingComplete_(std::move(preview));
    }
    void Save(int slot) {
        save_->SaveSlot(
            slot, [this] { events_.push_back("saved"); }, [this] { events_.push_back("start"); },
            [this] { events_.push_back("end"); });
    }
    SaveContext SlotLook(int slot) const {
        auto record = SaveFileCodec::DecodeSaveContext(Bytes(SaveData::MakeSaveDataName(slot)));
        EXPECT_TRUE(record) << "the slot's look file does not decode";
        return record ? *record : SaveContext{};
    }
    static engine::Image Picture(std::uint8_t value) {
        engine::Image picture(210, 300, 3);
        std::fill(picture.pixels.begin(), picture.pixels.end(), value);
        return picture;
    }

    std::function<void(engine::Image)> pendingComplete_;
    SaveData::Action pendingEnd_;
    std::vector<std::string> events_;
};

TEST_F(SaveSlotPreview, TheLookIsWrittenFirstAndThePreviewWhenTheCaptureHandsItOver) {
    ScriptCapture();
    Save(98);
    // Within the call: the look file, the start action and the account.
    EXPECT_EQ(events_, std::vector<std::string>{"start"});
    EXPECT_EQ(SlotLook(98).GetItemState(EquipPosition::Hair)->equipItemID, 12);
    EXPECT_TRUE(Exists("vornika.acc"));
    EXPECT_FALSE(Exists("SaveData_98.png"));
    EXPECT_TRUE(log_.Has(LogLevel::Info, "Mac slot count : 99"));

    Finish(Picture(200));
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "end", "saved"}));
    auto shown = save_->SavedScreenShot(98);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 210);
    EXPECT_EQ(shown->height, 300);
    EXPECT_EQ(shown->Pixel(105, 150)[0], 200);
}

// Whatever keeps the picture from being stored, the slot has its new look,
// the page is told to draw again, and no older look's picture stands for it.
TEST_F(SaveSlotPreview, APreviewThatFailsKeepsTheLookAndDropsTheOldPicture) {
    struct Case {
        const char* what;
        std::function<void()> capture;
        const char* logged;
    };
    const Case cases[] = {
        {"no picture captured", [this] { ScriptCapture(); }, "no picture was captured"},
        {"no capture component", [this] { save_->screenShotCapture = nullptr; },
         "no preview capture for slot 7"},
        {"the capture refuses", [this] { save_->screenShotCapture = [](auto, auto, auto) { return false; }; },
         "no preview capture for slot 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events_.clear();
        pendingComplete_ = nullptr;
        // An earlier save of slot 7, with another look and its picture.
        auto old = SaveFileCodec::EncodePicture(Picture(40));
        ASSERT_TRUE(old);
        WriteBytes("SaveData_7.png", *old);
        save_->SetEquipItem(26, "hair");
        ASSERT_TRUE(save_->Save("SaveData_7.dat"));
        save_->SetEquipItem(12, "hair");

        c.capture();
        Save(7);
        if (pendingComplete_) Finish(engine::Image{});

        EXPECT_EQ(SlotLook(7).GetItemState(EquipPosition::Hair)->equipItemID, 12);
        EXPECT_EQ(SlotLook(7).hairPaletteIndex, 3);
        EXPECT_FALSE(Exists("SaveData_7.png"));
        EXPECT_TRUE(save_->IsSlotSaved(7));
        ASSERT_FALSE(events_.empty());
        EXPECT_EQ(events_.back(), "saved");
        EXPECT_TRUE(log_.HasContaining(LogLevel::Error, c.logged));
    }
}

TEST_F(SaveSlotPreview, APreviewFileThatCannotBeWrittenKeepsTheLook) {
    ScriptCapture();
    std::filesystem::create_directories(File("SaveData_5.png") / "occupied");
    Save(5);
    Finish(Picture(90));
    EXPECT_EQ(SlotLook(5).GetItemState(EquipPosition::Hair)->equipItemID, 12);
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "end", "saved"}));
    EXPECT_TRUE(log_.HasContaining(LogLevel::Error, "slot 5 keeps its look without a preview"));
    EXPECT_FALSE(save_->SavedScreenShot(5));
}

TEST_F(SaveSlotPreview, RefusedSlotsAndAnUnwrittenLookStartNoCapture) {
    ScriptCapture();
    Save(-1);
    Save(99);
    EXPECT_TRUE(log_.Has(LogLevel::Error, "Try to save wrong slog number : -1"));
    EXPECT_TRUE(log_.Has(LogLevel::Error, "Try to save wrong slog number : 99"));

    // The look file cannot be written: no picture without its look.
    std::filesystem::create_directories(File("SaveData_2.dat") / "occupied");
    Save(2);
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(pendingComplete_);
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"SaveData_2.dat"});
}

}  // namespace
