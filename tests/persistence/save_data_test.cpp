/*
 * Tests how SaveData stores a look, both the working look in SaveData.dat and the numbered slots
 * in SaveData_N.dat with their PNG previews. Save writes the record in saveData along with the
 * main camera's pose, and Load restores both; LoadSlot also makes the slot's look the working one.
 * Many tests replace or clear saveData between saving and loading so that only the file can supply
 * the result. The two kinds of file differ on failure: an unusable working look is moved aside and
 * replaced in memory by the default look, while an unusable slot is left in place and the current
 * look stays.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/camera.h"
#include "engine/scene/transform.h"
#include "persistence/persistence_fixture.h"
#include "persistence/save_file_codec.h"

namespace {

using engine::LogLevel;

using SaveSlots = PersistenceTest;

// The default look a first run gets, slot by slot.
TEST_F(SaveSlots, MissingWorkingLookGivesTheDefaultLookAndWritesNothing) {
    // False here means that no file was loaded, yet saveData is still filled with the default
    // look.
    EXPECT_FALSE(save_->Load("SaveData.dat"));
    EXPECT_TRUE(log_.Has(LogLevel::Error, "make default save file - bacause no save file "));
    ASSERT_NE(save_->saveData, nullptr);

    struct Worn {
        EquipPosition pos;
        const char* type;
        int32_t id;
    };
    const Worn expected[] = {
        {EquipPosition::Eyebrow, "eyebrow", 7},
        {EquipPosition::Mascara, "mascara", 268},
        {EquipPosition::Lens, "lens", 41},
        {EquipPosition::Lips, "lips", 8},
        {EquipPosition::UnderWear, "underwear", 49},
        {EquipPosition::Tatoo, "tatoo", 6},
        {EquipPosition::Cheek, "cheek", 2},
        {EquipPosition::CheekColor, "cheek_color", 20},
        {EquipPosition::Eyeshadow, "eyeshadow", 0},
        {EquipPosition::EyeshadowColor, "eyeshadow_color", 8},
        {EquipPosition::Skin, "skin", 0},
        {EquipPosition::Eyeball, "eyeball", 0},
        {EquipPosition::Facial, "facial", 0},
        {EquipPosition::Animation, "animation", 0},
        {EquipPosition::Background, "bg", 4},
        {EquipPosition::MiddleCloth, "skirts", 158},
    };
    // Starting from a fresh SaveContext makes the comparison cover every field: a position missing
    // from the table has to match its untouched state. Rows with id 0 are listed because their
    // type string is set as well.
    SaveContext want;
    for (const auto& w : expected) *want.GetItemState(w.pos) = ItemState(w.id, w.type);
    EXPECT_EQ(*save_->saveData, want) << "no hair, nothing else worn, palettes and camera zero";
    EXPECT_TRUE(DataFiles().empty());
}

TEST_F(SaveSlots, SaveAndLoadCarryTheCameraPose) {
    auto* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->AddComponent<engine::Camera>();
    const glm::vec3 position(0.5f, 1.4f, -3.0f);
    const glm::quat rotation = engine::Transform::FromEulerDegrees({10.0f, 170.0f, 0.0f});
    cameraObject->transform().SetPosition(position);
    cameraObject->transform().SetRotation(rotation);

    save_->saveData = std::make_unique<SaveContext>();
    save_->SetEquipItem(34, "hair");
    ASSERT_TRUE(save_->Save("SaveData.dat"));
    // Save copies the camera's pose into the record in memory too, not just into the file.
    EXPECT_EQ(save_->saveData->cameraPosition, position);

    // Both the camera and the record are changed, so the pose and the hair checked below can only
    // have come from the file.
    cameraObject->transform().SetPosition({9, 9, 9});
    cameraObject->transform().SetRotation(glm::quat(1, 0, 0, 0));
    save_->saveData = std::make_unique<SaveContext>();
    ASSERT_TRUE(save_->Load("SaveData.dat"));
    EXPECT_TRUE(save_->IsEquipedItem(34, "hair"));
    const glm::vec3 moved = cameraObject->transform().position();
    EXPECT_NEAR(glm::distance(moved, position), 0.0f, 1e-5f);
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::abs(glm::dot(cameraObject->transform().rotation(), rotation)), 0.99999f);
}

TEST_F(SaveSlots, WithoutAMainCameraTheRecordKeepsItsPose) {
    save_->saveData = std::make_unique<SaveContext>();
    // No camera object is created in this test, so Save has no pose to copy and must leave this
    // one alone.
    save_->saveData->cameraPosition = {1, 2, 3};
    ASSERT_TRUE(save_->Save("SaveData.dat"));
    EXPECT_EQ(save_->saveData->cameraPosition, glm::vec3(1, 2, 3));
    save_->saveData.reset();
    ASSERT_TRUE(save_->Load("SaveData.dat"));
    EXPECT_EQ(save_->saveData->cameraPosition, glm::vec3(1, 2, 3));
}

TEST_F(SaveSlots, UnusableWorkingLookGivesTheDefaultLookAndIsKeptAside) {
    std::vector<std::string> kept;
    for (const auto& c : UnusableFiles()) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.make(File("SaveData.dat")));
        log_.Clear();
        EXPECT_FALSE(save_->Load("SaveData.dat"));
        EXPECT_TRUE(save_->IsEquipedItem(158, "skirts")) << "the default look";
        EXPECT_EQ(log_.CountContaining(LogLevel::Warning, c.says), 1);
        EXPECT_TRUE(log_.Has(LogLevel::Error, "make default save file - bacause no save file "));
        // The first case gets the plain .bad name and later ones are numbered from 1. The names
        // are added in sorted order, so kept can be compared with DataFiles directly.
        kept.push_back(kept.empty() ? "SaveData.dat.bad" : fmt::format("SaveData.dat.bad.{}", kept.size()));
        // The closing semicolon ends the file name in the match; without it the name ending in
        // .bad would also match a message about .bad.1.
        EXPECT_EQ(log_.CountContaining(LogLevel::Warning, "kept as " + File(kept.back()).string() + ";"), 1);
        EXPECT_EQ(DataFiles(), kept) << "kept aside, and nothing written in its place";
    }
    // The next put-on writes the working look again.
    EXPECT_TRUE(save_->Save("SaveData.dat"));
    EXPECT_TRUE(save_->Load("SaveData.dat"));
    EXPECT_TRUE(std::filesystem::is_directory(File("SaveData.dat.bad.1") / "inside"));
}

TEST_F(SaveSlots, UnusableSlotFileFailsTheLoadAndStaysWhereItIs) {
    for (const auto& c : UnusableFiles()) {
        SCOPED_TRACE(c.what);
        save_->saveData = std::make_unique<SaveContext>();
        save_->SetEquipItem(158, "skirts");
        const auto slot = File(SaveData::MakeSaveDataName(4));
        ASSERT_NO_FATAL_FAILURE(c.make(slot));
        log_.Clear();
        bool loaded = false;
        save_->LoadSlot(4, [&] { loaded = true; });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(log_.CountContaining(LogLevel::Warning, c.says), 1);
        EXPECT_TRUE(log_.Has(LogLevel::Error, "Try to load wrong slot number : 4"));
        EXPECT_TRUE(save_->IsEquipedItem(158, "skirts")) << "the look stays";
        // A single name shows that no .bad copy was made and that no working look was written
        // either.
        EXPECT_EQ(DataFiles(), std::vector<std::string>{"SaveData_4.dat"})
            << "a slot is the user's to replace";
        // The directory case contains a subdirectory, which a plain remove would refuse to delete.
        // For the symlink case only the link goes, not its target.
        std::filesystem::remove_all(slot);
    }
}

TEST_F(SaveSlots, SlotNamesCarryTheSlotNumber) {
    EXPECT_EQ(SaveData::MakeSaveDataName(0), "SaveData_0.dat");
    EXPECT_EQ(SaveData::MakeSaveImageName(0), "SaveData_0.png");
    EXPECT_EQ(SaveData::MakeSaveDataName(98), "SaveData_98.dat");
    EXPECT_EQ(SaveData::MakeSaveImageName(98), "SaveData_98.png");
}

TEST_F(SaveSlots, LoadSlotRunsTheCallbackOnlyForASavedSlotInRange) {
    save_->saveData = std::make_unique<SaveContext>();
    save_->SetEquipItem(2, "hat");
    ASSERT_TRUE(save_->Save(SaveData::MakeSaveDataName(98)));
    // Taking the hat off in memory means that it can only come back through LoadSlot.
    save_->RemoveEquipItemAll();

    int calls = 0;
    // Slots run from 0 to 98, so -1 and 99 lie just outside the range, while 97 is valid but has
    // no file. All three end in the same error.
    for (int32_t slot : {-1, 99, 97}) {
        SCOPED_TRACE(slot);
        log_.Clear();
        save_->LoadSlot(slot, [&] { ++calls; });
        EXPECT_TRUE(log_.Has(LogLevel::Error, fmt::format("Try to load wrong slot number : {}", slot)));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(save_->IsEquipedPos(EquipPosition::Hat));
    EXPECT_FALSE(Exists("SaveData.dat")) << "a slot not loaded changes no file";

    // The callback has already run when LoadSlot returns, so the count can be checked straight
    // away.
    EXPECT_TRUE(save_->LoadSlot(98, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(save_->IsEquipedItem(2, "hat"));
    // What she wears after the load is what the next start shows.
    save_->saveData.reset();
    ASSERT_TRUE(save_->Load("SaveData.dat"));
    EXPECT_TRUE(save_->IsEquipedItem(2, "hat"));
}

TEST_F(SaveSlots, SlotIsSavedOnceItsLookFileExistsAndRemovesWithoutAPreview) {
    save_->saveData = std::make_unique<SaveContext>();
    EXPECT_FALSE(save_->IsSlotSaved(7));
    // Only the look file is written here; the preview is a separate PNG that Save does not
    // produce.
    ASSERT_TRUE(save_->Save(SaveData::MakeSaveDataName(7)));
    EXPECT_TRUE(save_->IsSlotSaved(7)) << "before any preview exists";
    EXPECT_FALSE(save_->SavedScreenShot(7));
    EXPECT_TRUE(log_.HasContaining(LogLevel::Warning, "SaveData_7.png does not exist"));

    // Clearing the log limits the error count below to the removal, which must not treat the
    // missing preview as an error.
    log_.Clear();
    save_->RemoveSave(7);
    EXPECT_FALSE(save_->IsSlotSaved(7));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    EXPECT_FALSE(save_->IsSlotSaved(-1));
    EXPECT_FALSE(save_->IsSlotSaved(99));
}

TEST_F(SaveSlots, PreviewIsReadBackAndRemovedWithItsSlot) {
    engine::Image preview(210, 300, 4);
    // The values run from 0 to 250 and start over. As 251 is prime, the pattern does not line up
    // with the rows or with groups of four bytes, so shifted rows or swapped channels would show
    // up in the comparison.
    for (std::size_t i = 0; i < preview.pixels.size(); ++i) preview.pixels[i] = std::uint8_t(i % 251);
    auto bytes = SaveFileCodec::EncodePicture(preview);
    ASSERT_TRUE(bytes) << bytes.error();
    WriteBytes(SaveData::MakeSaveImageName(3), *bytes);
    save_->saveData = std::make_unique<SaveContext>();
    ASSERT_TRUE(save_->Save(SaveData::MakeSaveDataName(3)));

    auto shown = save_->SavedScreenShot(3);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 210);
    EXPECT_EQ(shown->height, 300);
    EXPECT_EQ(shown->pixels, preview.pixels);

    // Removing a slot that was never saved deletes nothing.
    WriteBytes(SaveData::MakeSaveImageName(4), *bytes);
    // Slot 4 has a preview but no look file, so it does not count as saved and its picture is left
    // alone.
    save_->RemoveSave(4);
    EXPECT_TRUE(Exists(SaveData::MakeSaveImageName(4)));

    save_->RemoveSave(3);
    // Both files of slot 3 are gone, and the preview of slot 4 is all that remains.
    EXPECT_EQ(DataFiles(), std::vector<std::string>{SaveData::MakeSaveImageName(4)});
}

TEST_F(SaveSlots, FailedWriteLeavesNoTemporaryFilesBehind) {
    save_->saveData = std::make_unique<SaveContext>();
    ASSERT_TRUE(save_->Save(SaveData::MakeSaveDataName(1)));
    // These bytes are compared at the end to show that a failed write of one file leaves another
    // save unchanged.
    const auto before = Bytes(SaveData::MakeSaveDataName(1));
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"SaveData_1.dat"}) << "a good write leaves only the file";

    // A directory where the file should be: the rename over it fails.
    std::filesystem::create_directories(File("SaveData.dat") / "occupied");
    EXPECT_FALSE(save_->Save("SaveData.dat"));
    EXPECT_TRUE(log_.HasContaining(LogLevel::Error, "SaveData.dat was not written"));
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces. A leftover temporary file would appear as a third name.
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"SaveData.dat", "SaveData_1.dat"}));
    EXPECT_TRUE(std::filesystem::is_directory(File("SaveData.dat") / "occupied"));
    EXPECT_EQ(Bytes(SaveData::MakeSaveDataName(1)), before);
}

TEST_F(SaveSlots, FileNamesThatLeaveTheDataDirectoryAreRefused) {
    save_->saveData = std::make_unique<SaveContext>();
    // The names cover an empty string, a climb to the parent directory, a subdirectory and the
    // parent itself.
    for (const char* name : {"", "../escape.dat", "sub/SaveData.dat", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(save_->Save(name));
        EXPECT_FALSE(save_->Load(name));
    }
    // A missing file also makes Load return false, so the disk is checked as well: DataFiles would
    // list a created sub directory, and escape.dat would land beside the data directory.
    EXPECT_TRUE(DataFiles().empty());
    EXPECT_FALSE(std::filesystem::exists(dataDir_.parent_path() / "escape.dat"));
}

}  // namespace
