// The character in the running app, on the shipped content plus the
// stand-in models: the play scene makes her and puts the saved look on, the
// item browser dresses her through real presses (the `item` script command),
// the palette recolours her, a second play makes her anew; and without her
// model the app says so and runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_context.h"
#include "app/script_runner.h"
#include "app_fixture.h"
#include "camera/camera_control.h"
#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "character/character_fixture.h"
#include "character/color_changer.h"
#include "character/model_handler.h"
#include "engine/render/material.h"
#include "engine/scene/world.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "persistence/save_data.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;

// Runs the whole app on a temporary content folder and compares what the character wears with what
// the look record says. SetUp builds that folder, and a test then boots the app and drives it by
// script text, by state messages or by direct calls on the context. Results are read in up to
// three places: the objects attached to the ModelHandler, the SaveData record in memory, and the
// working look file on disk. Handler() has nothing to return until the play scene has made her, so
// a test boots to play before using the attachment helpers.
class CharacterApp : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The build's content, linked rather than copied, plus the stand-ins.
        std::error_code linked;
        // The error_code overload reports a failed link instead of throwing, for example when the
        // temporary folder is on another file system, where hard links are impossible. A link
        // shares its file with the build, so writing into one in place would change the build's
        // content too.
        fs::copy(VORNIKA_CONTENT_ROOT, content_.path(),
                 fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        // Linking may have stopped halfway. The folder is removed first because a copy without an
        // overwrite option fails on files that already exist. This second copy throws if it fails,
        // which gtest reports as a failed test.
        if (linked) {
            content_.Remove();
            fs::copy(VORNIKA_CONTENT_ROOT, content_.path(), fs::copy_options::recursive);
        }
        // Must follow the copy: the fallback above clears the folder, and files written earlier
        // would be lost or would collide with the copied ones.
        character_test::WriteFixtureContent(content_.path());
        contentRoot_ = content_.path();
    }

    // A borrowed pointer, null while the room is still loading. Playing again replaces the
    // character, so call this afresh instead of keeping the result across a return to the title.
    ModelHandler* Handler() const { return Context()->modelHandler.get(); }
    // Does not check the handler, so she must exist. A null result means that the slot is empty.
    GameObject* Attached(EquipPosition pos) const { return Handler()->GetCurrentItem(pos); }
    // Gives an empty string for an empty slot, so a test can compare with "" instead of checking
    // for null first.
    std::string AttachedName(EquipPosition pos) const {
        GameObject* object = Attached(pos);
        return object ? object->name() : "";
    }
    // Uses a new runner on the same app for each call, so the app's state carries over between
    // scripts. The failure text is copied out because the runner ends with this function; each run
    // replaces the text of the one before.
    bool RunScript(const std::string& text) {
        ScriptRunner runner(*app_, "test.vks");
        const bool ok = runner.Run(text);
        failure_ = runner.failure();
        return ok;
    }

    test_support::TempDir content_{"vornika-character-app"};
    std::string failure_;
};

TEST_F(CharacterApp, PlayMakesHerFromThePrefabAndPutsTheSavedLookOn) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    ModelHandler* handler = Handler();
    ASSERT_NE(handler, nullptr);
    // The context's target model and the handler must lead to one and the same object, not to two
    // copies of her.
    EXPECT_EQ(Context()->targetModel.get(), &handler->gameObject());
    EXPECT_EQ(handler->gameObject().scene(), &engine::World::Get().activeScene());
    // The first run's default look: a skirt and a background among the textures and colours.
    EXPECT_EQ(AttachedName(EquipPosition::MiddleCloth), "Skirt_Basic01");
    EXPECT_EQ(AttachedName(EquipPosition::Background), "BG_DressingRoom01");
    EXPECT_EQ(Attached(EquipPosition::Background)->parent(), engine::World::Get().Find("BG_Loc"));
    EXPECT_EQ(handler->currentAnimName, "Idle_Standard01");
    EXPECT_EQ(handler->hairTarget->parent()->transform().localScale(), glm::vec3(0.9f));
    // Entry 0 is the palette choice of a look in which no colour has been picked yet.
    const PaletteDB& brow = (*StyleDB::Pallets())[0];
    EXPECT_EQ(ColorChanger::MainMaterial(handler->eyeBrow.get())->GetColor("_Color"),
              ToVec4(*ParseHtmlString(brow.brow_color)));
    // Other errors may be in the log. A line counts against the test when it reports a failed
    // attachment or names her model, which catches failures in slots that are not checked by name
    // above.
    for (const auto& line : Logged(engine::LogLevel::Error)) {
        EXPECT_EQ(line.find("Attach item failed"), std::string::npos) << line;
        EXPECT_EQ(line.find("Character/Girl 01"), std::string::npos) << line;
    }
}

TEST_F(CharacterApp, TheBrowserPutsItemsOnAndTakesThemOffThroughRealPresses) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    // The steps build on each other. One-piece 14 fills UpperCloth and NeckKara and empties
    // MiddleCloth; skirt 156 then does the reverse. A second press on a worn item takes it off,
    // which is why hat 8 appears twice.
    ASSERT_TRUE(RunScript(R"(
# a one-piece takes the skirt off and brings its collar
item onepiece 14
expect-equipped onepiece 14
expect-attached UpperCloth OnePiece_Sailor01
expect-attached NeckKara NeckKara_Sailor01
expect-attached MiddleCloth none
# a skirt takes the one-piece off, collar and all
item skirts 156
expect-attached UpperCloth none
expect-attached NeckKara none
expect-attached MiddleCloth Skirt_MiniPleats01
# the hood hides the hair, pressed again it comes off and the hair is back
item hair 34
item hat 8
expect-attached Hat Hat_BunnyHood01
item hat 8
expect-attached Hat none
expect-attached Hair Hair_TiedBack01
item shoes 404
expect-attached Shoe Shoes_Pumps01
item facial 2
item eyeball 3
expect-equipped eyeball 3
)")) << failure_;
    // The attached name cannot show this: the hood switches the hair object off but leaves it in
    // its slot.
    EXPECT_TRUE(Attached(EquipPosition::Hair)->activeSelf());
    EXPECT_FLOAT_EQ(Handler()->shoesAngle, 0.5f);
    // Read from the file with no save step in the script, so this also shows that putting an item
    // on writes the look. The states are indexed by the slot's enum value, and -1 marks an empty
    // slot.
    const SaveContext saved = WorkingLookFile();
    EXPECT_EQ(saved.itemStates[static_cast<int>(EquipPosition::MiddleCloth)].equipItemID, 156);
    EXPECT_EQ(saved.itemStates[static_cast<int>(EquipPosition::UpperCloth)].equipItemID, -1);
    EXPECT_EQ(saved.itemStates[static_cast<int>(EquipPosition::NeckKara)].equipItemID, -1);
}

TEST_F(CharacterApp, TheItemCommandDragsTheListToAButtonOutOfView) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    // The panel closed first: the command opens it. The last hair in display
    // order is below the first screenful.
    ASSERT_TRUE(RunScript("tap Vornika/InGame Canvas/Close Items\n")) << failure_;
    // Makes sure the tap really closed the panel; otherwise the check after the item command would
    // prove nothing about opening it.
    ASSERT_FALSE(Context()->inGameSubPanel->activeSelf());
    ASSERT_TRUE(RunScript("item hair 75\nexpect-equipped hair 75\n")) << failure_;
    EXPECT_TRUE(Context()->inGameSubPanel->activeSelf());
    // The buttons sit in a content object, and the scrolling component is on its parent. An offset
    // above zero shows that the list was dragged down to reach the button.
    auto* list = Context()->itemButtonContent->parent()->GetComponent<engine::ui::ScrollRect>();
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->offset.y, 0.0f);
    EXPECT_EQ(LogCount("Item Clicked : 75 type : hair"), 0);  // debug tracing writes nothing
    // An unknown id has to fail the script with a message naming the list and the id, not pass as
    // a press that did nothing.
    EXPECT_FALSE(RunScript("item hair 9999\n"));
    EXPECT_NE(failure_.find("the hair list has no item 9999"), std::string::npos) << failure_;
    // The shipped hair 75 is worn: the slot holds its model.
    EXPECT_TRUE(RunScript("expect-attached Hair any\n")) << failure_;
    // The opposite expectation has to fail on the same worn hair, which shows that the command
    // really looks at the slot.
    EXPECT_FALSE(RunScript("expect-attached Hair none\n"));
    EXPECT_NE(failure_.find("not none"), std::string::npos) << failure_;
}

TEST_F(CharacterApp, ThePaletteRecoloursTheWornHairAndTheEyebrows) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    ASSERT_TRUE(RunScript("item hair 34\n")) << failure_;
    Message("ColorButton");
    ASSERT_EQ(State(), "ColorPallete");
    const PaletteDB& entry1 = (*StyleDB::Pallets())[1];
    const PaletteDB& entry3 = (*StyleDB::Pallets())[3];
    // The message picks the part and SetColorByDB then colours the part picked last, so each pair
    // has to stay in this order. Hair takes entry 1 and the brows entry 3, so a mix-up of the two
    // would show.
    Message("Hair2");
    Context()->SetColorByDB(1);
    Message("Eyebrow");
    Context()->SetColorByDB(3);
    auto* hair = ColorChanger::MainMaterial(Attached(EquipPosition::Hair));
    // One palette choice sets both hair colours, each from its own column of the entry.
    EXPECT_EQ(hair->GetColor("_Color"), ToVec4(*ParseHtmlString(entry1.hair_color)));
    EXPECT_EQ(hair->GetColor("_Color2"), ToVec4(*ParseHtmlString(entry1.hair_color2)));
    EXPECT_EQ(ColorChanger::MainMaterial(Handler()->eyeBrow.get())->GetColor("_Color"),
              ToVec4(*ParseHtmlString(entry3.brow_color)));
    // The file holds the index of the palette entry, not the colour itself.
    EXPECT_EQ(WorkingLookFile().hairPaletteIndex, 1);
    EXPECT_EQ(WorkingLookFile().browPaletteIndex, 3);

    // A new hair takes the stored entry.
    Message("Exit");
    ASSERT_TRUE(RunScript("item hair 12\n")) << failure_;
    // The material is looked up again because hair 12 is a different object; the pointer taken
    // above belongs to the hair it replaced.
    EXPECT_EQ(ColorChanger::MainMaterial(Attached(EquipPosition::Hair))->GetColor("_Color"),
              ToVec4(*ParseHtmlString(entry1.hair_color)));
}

TEST_F(CharacterApp, PlayingAgainMakesANewCharacterInTheSavedLook) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    ASSERT_TRUE(RunScript("item onepiece 14\n")) << failure_;
    // This reference turns false once its object is destroyed. Comparing raw addresses would not
    // prove a new character, since a new object may be given the old address.
    engine::Ref<GameObject> first(&Handler()->gameObject());
    Message("SystemButton");
    Message("Title");
    RunFrames(1);
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    ASSERT_NE(Handler(), nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(AttachedName(EquipPosition::UpperCloth), "OnePiece_Sailor01");
    EXPECT_EQ(AttachedName(EquipPosition::NeckKara), "NeckKara_Sailor01");
    // The default skirt must not come back with the new character, because the one-piece had
    // emptied that slot in the saved look.
    EXPECT_EQ(AttachedName(EquipPosition::MiddleCloth), "");
}

TEST_F(CharacterApp, ResettingTheLookPutsTheDefaultsOnAfterAQuestionAndARestartKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    ASSERT_TRUE(RunScript("item onepiece 14\nitem hat 1\n")) << failure_;
    // Moved away from 0 so that the reset of the palette index can be seen further down.
    SaveData::Instance()->SetHairPaletteIndex(5);
    // A copy by value, so it keeps the old look while the app goes on changing the record.
    // Comparing it whole also covers fields that this test does not name.
    const SaveContext before = *SaveData::Instance()->saveData;

    Message("RemoveAll");
    ASSERT_EQ(State(), "NotifyPopup");
    Message("NotifyNo");
    EXPECT_EQ(*SaveData::Instance()->saveData, before);
    EXPECT_EQ(AttachedName(EquipPosition::UpperCloth), "OnePiece_Sailor01");

    Message("RemoveAll");
    Message("NotifyOk");
    EXPECT_EQ(State(), "Play");
    EXPECT_EQ(AttachedName(EquipPosition::UpperCloth), "");
    EXPECT_EQ(AttachedName(EquipPosition::NeckKara), "");
    EXPECT_EQ(AttachedName(EquipPosition::Hat), "");
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");
    EXPECT_EQ(AttachedName(EquipPosition::MiddleCloth), "Skirt_Basic01");
    EXPECT_EQ(SaveData::Instance()->HairPaletteIndex(), 0);
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(34, "hair"));
    EXPECT_FALSE(SaveData::Instance()->IsEquipedPos(EquipPosition::Hat));
    // The reset is written at once: quitting now and starting again shows
    // the defaults, not the look from before.
    EXPECT_EQ(WorkingLookFile().itemStates[static_cast<int>(EquipPosition::Hat)].equipItemID, -1);
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    EXPECT_FALSE(SaveData::Instance()->IsEquipedPos(EquipPosition::UpperCloth));
    EXPECT_FALSE(SaveData::Instance()->IsEquipedPos(EquipPosition::Hat));
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(34, "hair"));
    EXPECT_EQ(AttachedName(EquipPosition::UpperCloth), "");
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");
}

TEST_F(CharacterApp, LoadingASlotDressesHerInItsLookAndABrokenSlotKeepsTheLook) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    ASSERT_TRUE(RunScript("item onepiece 14\n")) << failure_;
    // Slots are numbered from 0 in file names but from 1 on the buttons: the file made for 0 is
    // the one that "Save1" loads.
    ASSERT_TRUE(SaveData::Instance()->Save(SaveData::MakeSaveDataName(0)));
    // Makes the worn look differ from the slot in both directions: loading must bring the
    // one-piece and its collar back and must also take off the skirt and the hat.
    ASSERT_TRUE(RunScript("item skirts 156\nitem hat 1\n")) << failure_;

    Message("SaveLoadButton");
    Message("LoadMode");
    Message("Save1");
    Message("NotifyOk");
    EXPECT_EQ(AttachedName(EquipPosition::UpperCloth), "OnePiece_Sailor01");
    EXPECT_EQ(AttachedName(EquipPosition::NeckKara), "NeckKara_Sailor01");
    EXPECT_EQ(AttachedName(EquipPosition::MiddleCloth), "");
    EXPECT_EQ(AttachedName(EquipPosition::Hat), "");
    EXPECT_EQ(Handler()->currentLowerUnderwear, Handler()->baseLowerUnderwear);

    // The loaded look is the working look: a restart would show it.
    EXPECT_EQ(WorkingLookFile().itemStates[static_cast<int>(EquipPosition::Hat)].equipItemID, -1);
    EXPECT_EQ(WorkingLookFile().itemStates[static_cast<int>(EquipPosition::UpperCloth)].equipItemID, 14);

    // A slot file that no longer decodes: the look stays on, in the record
    // and on her, and the user is told once the question has closed.
    std::ofstream(dir_ / SaveData::MakeSaveDataName(0), std::ios::binary | std::ios::trunc) << "broken";
    // Loading leaves the app on the slot screen, still in load mode, so the button can be pressed
    // again without opening the screen anew.
    Message("Save1");
    Message("NotifyOk");
    RunFrames(1);
    ASSERT_EQ(State(), "NotifyPopup");
    // The question and the notice share the state name "NotifyPopup", so the message text is what
    // tells them apart.
    const std::string notice =
        Context()->notifyPopup->Find("Window/Message")->GetComponent<engine::ui::Text>()->text();
    EXPECT_EQ(notice, StyleDB::GetStringByIndex(14));
    // Without this, a missing string on both sides would compare equal and pass.
    EXPECT_FALSE(notice.empty());
    Message("NotifyOk");
    EXPECT_EQ(State(), "SaveMode");
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(14, "onepiece"));
    EXPECT_EQ(AttachedName(EquipPosition::UpperCloth), "OnePiece_Sailor01");
    EXPECT_EQ(AttachedName(EquipPosition::NeckKara), "NeckKara_Sailor01");
}

// ---- the character shows the record, whatever mode frames her ------------------------------

TEST_F(CharacterApp, LeavingMakeupAfterALoadOrAResetShowsTheHairTheRecordHolds) {
    struct Case {
        const char* what;
        const char* hairAfter;  // the record's hair once the load or reset is done
    };
    // Hair 12 is Hair_LongBangs01, the one stored in the slot; a reset gives the default,
    // Hair_TiedBack01.
    const Case cases[] = {{"load", "Hair_LongBangs01"}, {"reset", "Hair_TiedBack01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(BootToPlay());
        Context()->ItemButtonClicked(12, "hair");
        ASSERT_TRUE(SaveData::Instance()->Save(SaveData::MakeSaveDataName(0)));
        // Worn after the save, so the slot, the worn look and the close-up each have a different
        // hair. If leaving the makeup tab put back the hair worn on entering it, Hair_Ponytail01
        // would show and both cases would fail.
        Context()->ItemButtonClicked(17, "hair");
        ASSERT_EQ(AttachedName(EquipPosition::Hair), "Hair_Ponytail01");

        Context()->HandleMainCategory("makeup");
        EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01") << "the close-up's short hair";
        if (std::string(c.what) == "load") {
            Message("SaveLoadButton");
            Message("LoadMode");
            Message("Save1");
            Message("NotifyOk");
            // A load stays on the slot screen and needs this to return to play; the reset branch
            // gets there by itself.
            Message("Exit");
        } else {
            Message("RemoveAll");
            Message("NotifyOk");
        }
        ASSERT_EQ(State(), "Play");
        Context()->HandleMainCategory("cloths");
        EXPECT_EQ(AttachedName(EquipPosition::Hair), c.hairAfter);
        // Checks the record as well as the model, so the two cannot pass by agreeing with the
        // expected name on one side alone.
        const ItemState* hair = SaveData::Instance()->GetItemState(EquipPosition::Hair);
        EXPECT_EQ(StyleDB::GetItemDB(hair->equipItemID, "hair")->prefab_name, c.hairAfter);
    }
}

TEST_F(CharacterApp, EveryWholeBodyFramingFromTheMakeupTabShowsHerOwnHair) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    // Hair 12 is chosen because it differs from the close-up's hair; with the default hair on, the
    // swaps below would not be visible.
    Context()->ItemButtonClicked(12, "hair");
    Context()->HandleMainCategory("makeup");
    ASSERT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");

    // The item panel closed, and opened again.
    Message("ItemListToggle");
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_LongBangs01");
    EXPECT_EQ(Handler()->curSelectedCameraPreset.index, 0) << "framed whole on her preset";
    Message("ItemListToggle");
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");
    EXPECT_EQ(Handler()->curSelectedCameraPreset.index, 1) << "the panel back frames her face again";

    // Camera mode, where photos and GIFs are taken, and back.
    Message("CameraButton");
    ASSERT_EQ(State(), "CameraMode");
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_LongBangs01");
    Message("CameraModeExit");
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");

    // A slot preview, between its two hooks.
    Context()->OnStartSaveScreenShot();
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_LongBangs01");
    Context()->OnEndSaveScreenShot();
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(12, "hair")) << "the record held her hair throughout";
}

TEST_F(CharacterApp, TheBunnyHoodHidesEveryHairWornUnderIt) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    Context()->ItemButtonClicked(12, "hair");
    Context()->ItemButtonClicked(8, "hat");
    ASSERT_NE(Attached(EquipPosition::Hair), nullptr);
    EXPECT_FALSE(Attached(EquipPosition::Hair)->activeSelf()) << "put on over the hair";

    // The new hair is another object, so the hood's hiding has to be applied to it again and
    // cannot carry over from the old one.
    Context()->ItemButtonClicked(17, "hair");
    ASSERT_EQ(AttachedName(EquipPosition::Hair), "Hair_Ponytail01");
    EXPECT_FALSE(Attached(EquipPosition::Hair)->activeSelf()) << "a hair chosen under it";

    Context()->HandleMainCategory("makeup");
    EXPECT_TRUE(Attached(EquipPosition::Hair)->activeSelf()) << "the close-up hides the hood, not the hair";
    EXPECT_FALSE(Attached(EquipPosition::Hat)->activeSelf());
    Context()->HandleMainCategory("props");
    ASSERT_EQ(AttachedName(EquipPosition::Hair), "Hair_Ponytail01");
    EXPECT_FALSE(Attached(EquipPosition::Hair)->activeSelf()) << "back from the makeup tab";
    EXPECT_TRUE(Attached(EquipPosition::Hat)->activeSelf());

    // The hat is already worn, so this press removes it.
    Context()->ItemButtonClicked(8, "hat");
    EXPECT_TRUE(Attached(EquipPosition::Hair)->activeSelf()) << "the hood taken off";
}

TEST_F(CharacterApp, AResetBeforeSheIsMadeGivesTheDefaultsSheIsThenMadeIn) {
    // Boots and walks to play by hand because BootToPlay goes on until she exists, and this test
    // needs the moment before that.
    ASSERT_NO_FATAL_FAILURE(Boot());
    // The agreement may or may not come up at the start, so it is answered when present and the
    // test goes on from the title either way.
    if (State() == "UserAgree") {
        Message("UserAgreeNO");
        RunFrames(1);
    }
    Message("PlayButton");
    RunFrames(1);
    ASSERT_EQ(State(), "Play");
    ASSERT_EQ(Handler(), nullptr) << "the room is still loading";
    // With no character to undress, the reset can act on the record alone. She is made a few
    // frames later and must take her look from there: hair 34 as Hair_TiedBack01 and skirt 158 as
    // Skirt_Basic01.
    Message("RemoveAll");
    Message("NotifyOk");
    RunFrames(3);
    ASSERT_NE(Handler(), nullptr);
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(34, "hair"));
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(7, "eyebrow"));
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(158, "skirts"));
    EXPECT_EQ(AttachedName(EquipPosition::Hair), "Hair_TiedBack01");
    EXPECT_EQ(AttachedName(EquipPosition::MiddleCloth), "Skirt_Basic01");
    // The next put-on writes the defaults with it, not an empty look.
    Context()->ItemButtonClicked(8, "hat");
    const SaveContext file = WorkingLookFile();
    EXPECT_EQ(file.itemStates[static_cast<int>(EquipPosition::Hair)].equipItemID, 34);
    EXPECT_EQ(file.itemStates[static_cast<int>(EquipPosition::Eyebrow)].equipItemID, 7);
}

TEST_F(CharacterApp, ANewRoomWithThePanelHiddenFramesHerForTheHiddenPanel) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    Message("ItemListToggle");
    ASSERT_TRUE(Handler()->isHideMainMenu);
    Message("SystemButton");
    Message("Title");
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    ASSERT_FALSE(Context()->inGameSubPanel->activeSelf()) << "the panel is still hidden";
    // This is a new handler, so the flag set on the first one is gone and has to be taken over
    // from the hidden panel.
    EXPECT_TRUE(Handler()->isHideMainMenu);
    // Framed by set 2 already: hiding the menu again does not move the camera.
    const glm::vec3 framed = Handler()->cameraControl()->camera()->transform().position();
    // If the room had framed her for an open panel, this call would shift the camera. The position
    // before it is held by value, so the two can be compared within a small rounding tolerance.
    Handler()->SetMenuHide(true);
    const glm::vec3 again = Handler()->cameraControl()->camera()->transform().position();
    EXPECT_LT(glm::length(again - framed), 1e-3f);
}

// The shipped content has no model for her yet.
class CharacterMissing : public AppFixture {};

TEST_F(CharacterMissing, PlaySaysSoAndTheBrowserStillKeepsTheLook) {
    ASSERT_NO_FATAL_FAILURE(BootToPlay());
    if (Context()->modelHandler) GTEST_SKIP() << "the build's content has the character now";
    EXPECT_EQ(LogCount("Resource with path : Character/Girl 01is null"), 1);
    // The record follows the same dressing rules without a model: the one-piece goes on and the
    // skirt's slot is emptied.
    Context()->ItemButtonClicked(14, "onepiece");
    EXPECT_TRUE(SaveData::Instance()->IsEquipedItem(14, "onepiece"));
    EXPECT_FALSE(SaveData::Instance()->IsEquipedPos(EquipPosition::MiddleCloth));
    ScriptRunner runner(*app_, "test.vks");
    // Without a character "none" holds, while "any" fails with a message of its own, so a script's
    // author can tell a missing character from an empty slot.
    EXPECT_TRUE(runner.Run("expect-attached UpperCloth none\n")) << runner.failure();
    EXPECT_FALSE(runner.Run("expect-attached UpperCloth any\n"));
    EXPECT_NE(runner.failure().find("there is no character"), std::string::npos) << runner.failure();
}

}  // namespace
