// The item browser on the shipped content: sub-category toggles, item
// buttons and their icons, the selection frame, and the put-on and take-off
// rules on the look record and the working look file. The record side only:
// character_app_test.cpp checks what the same presses do to the character.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "app/screens/button_group_image.h"
#include "app_fixture.h"
#include "catalogue/style_db.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "persistence/save_data.h"

namespace {

// Drives the item browser through the app context and checks three things against each other: the
// widgets it builds, the look record held in memory, and the look file on disk. A test opens a
// main category, which fills the toggles and the item buttons, then presses a toggle or an item,
// or calls the click handler directly. The helpers read the context's lists anew on each call,
// because opening a category can replace the buttons. An item button is identified by the StyleDB
// component on it, and an empty slot in the look record reads as -1.
class ItemBrowser : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(BootToPlay());
        ASSERT_NE(Save(), nullptr);
        ASSERT_NE(Save()->saveData, nullptr);
        // The item button's own image is its icon, above the frame child.
        engine::GameObject* button = Context()->equipItemButtonTemplate.get();
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetComponent<engine::ui::Image>(), nullptr);
    }

    // Looked up on each call instead of being kept in a member, so a test that restarts the app
    // reads the record as it stands after the restart.
    static SaveData* Save() { return SaveData::Instance(); }

    // A missing object gives a null entry instead of being skipped, so index i here is still index
    // i in subCategoryButtons and the size still counts each slot.
    std::vector<engine::ui::Toggle*> Toggles() const {
        std::vector<engine::ui::Toggle*> toggles;
        for (auto& object : Context()->subCategoryButtons)
            toggles.push_back(object ? object->GetComponent<engine::ui::Toggle>() : nullptr);
        return toggles;
    }
    // Matches on the index alone and returns the first hit, so the list has to be showing the
    // wanted item type before the call; hair 12 and an item 12 of another type would look the same
    // here. Gives null when no button carries the index.
    engine::GameObject* ItemButton(int itemIndex) const {
        for (auto& button : Context()->itemButtons)
            if (button && button->GetComponent<StyleDB>()->itemIndex == itemIndex) return button.get();
        return nullptr;
    }
    // Goes through the button's own click, so the item must be in the list now on show. A failed
    // assertion leaves this helper only, and the calling test runs on.
    void Press(int itemIndex) {
        engine::GameObject* button = ItemButton(itemIndex);
        ASSERT_NE(button, nullptr) << "no button for item " << itemIndex;
        button->GetComponent<engine::ui::Button>()->Click();
    }
    // Child 0 is the frame; the image on the button itself is the icon, so reading the sprite
    // there would give the wrong name.
    static std::string FrameSprite(engine::GameObject* button) {
        return button->GetChild(0)->GetComponent<engine::ui::Image>()->spriteName();
    }
    // Item ids of the framed buttons.
    std::vector<int> Framed() const {
        std::vector<int> ids;
        for (auto& button : Context()->itemButtons)
            if (FrameSprite(button.get()) == "Img_UI_Backboard02")
                ids.push_back(button->GetComponent<StyleDB>()->itemIndex);
        return ids;
    }
    // Reads the record in memory, not the file; tests that care about the file read
    // WorkingLookFile as well.
    int Worn(EquipPosition pos) const { return Save()->GetItemState(pos)->equipItemID; }
};

TEST_F(ItemBrowser, ClothsShowsSevenTogglesTheFirstOnAndTheHairListWithTheWornHairFramed) {
    // Set before the category opens, so the list has a known worn style to frame as it fills.
    Save()->SetEquipItem(26, "hair");
    Context()->HandleMainCategory("cloths");
    RunFrames(1);  // the toggles and buttons of the double fill are gone by now

    const std::vector<std::string> expected = {"hair",     "underwear", "shirts", "skirts",
                                               "onepiece", "socks",     "shoes"};
    auto toggles = Toggles();
    ASSERT_EQ(toggles.size(), expected.size());
    // The panel's children are counted besides the context's own list, so toggles left behind by
    // an earlier fill would show up as extra children.
    EXPECT_EQ(Context()->subCategoryPanel->childCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        const CategoryDB* row = StyleDB::GetCategory(expected[i]);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(toggles[i], nullptr);
        EXPECT_EQ(toggles[i]->isOn(), i == 0);
        EXPECT_EQ(toggles[i]->group(), Context()->subCategoryPanel->GetComponent<engine::ui::ToggleGroup>());
        EXPECT_EQ(toggles[i]->spriteState.pressedSprite, row->select_img);
        EXPECT_EQ(toggles[i]->spriteState.disabledSprite, row->deselet_img);
        auto* image = toggles[i]->gameObject().GetComponent<engine::ui::Image>();
        EXPECT_EQ(toggles[i]->targetGraphic.get(), image);
        EXPECT_EQ(image->spriteName(), i == 0 ? row->select_img : row->deselet_img);
        EXPECT_EQ(image->atlasPath, Context()->uiAtlas);
    }

    // Every hair row once (the double fill leaves one set), in ascending order.
    const auto* hairs = StyleDB::GetItemDBList("hair");
    ASSERT_NE(hairs, nullptr);
    ASSERT_EQ(Context()->itemButtons.size(), hairs->size());
    EXPECT_EQ(Context()->itemButtonContent->childCount(), static_cast<int>(hairs->size()));
    // Starts below zero so that a first row of order 0 passes; the comparison also lets
    // neighbouring rows share the same order.
    int lastOrder = -1;
    for (std::size_t i = 0; i < hairs->size(); ++i) {
        auto* button = Context()->itemButtons[i].get();
        auto* tag = button->GetComponent<StyleDB>();
        EXPECT_EQ(tag->itemType, "hair");
        EXPECT_EQ(tag->itemIndex, (*hairs)[i].index);
        EXPECT_GE((*hairs)[i].order, lastOrder);
        lastOrder = (*hairs)[i].order;
        auto* icon = button->GetComponent<engine::ui::Image>();
        EXPECT_EQ(icon->atlasPath, Context()->iconAtlas);
        EXPECT_EQ(icon->spriteName(), (*hairs)[i].icon_name);
    }
    // Compares the whole list, so a second framed button fails as surely as a missing one.
    EXPECT_EQ(Framed(), std::vector<int>{26});
    EXPECT_EQ(FrameSprite(ItemButton(12)), "Img_UI_Backboard01");
    EXPECT_EQ(Context()->itemCategoryFilter, "hair");
}

TEST_F(ItemBrowser, EachSubCategoryListsItsRowsWithIconsFromTheRightAtlas) {
    struct Case {
        const char* main;
        std::size_t toggleCount;
        std::size_t toggle;
        const char* type;
        bool secondAtlas;
    };
    // In the second row, for example, makeup must give ten toggles; pressing the one at index 8
    // must set the filter to lips and fill the list with icons from the first atlas.
    const Case cases[] = {
        {"makeup", 10, 0, "skin", true},   {"makeup", 10, 8, "lips", false}, {"facial", 2, 0, "facial", true},
        {"facial", 2, 1, "eyeball", true}, {"props", 6, 0, "hat", false},    {"effect", 1, 0, "bg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.main) + " / " + c.type);
        Context()->HandleMainCategory(c.main);
        auto toggles = Toggles();
        ASSERT_EQ(toggles.size(), c.toggleCount);
        toggles[c.toggle]->Press();
        EXPECT_EQ(Context()->itemCategoryFilter, c.type);
        // Reads the pointers taken before the press, so this relies on a press switching the
        // toggles in place and not rebuilding them.
        for (std::size_t i = 0; i < toggles.size(); ++i) EXPECT_EQ(toggles[i]->isOn(), i == c.toggle);

        // The expected count comes from the tables: expressions and eyeballs have tables of their
        // own, and for the other types only rows whose own type matches are counted, in case a
        // list also holds rows of another type.
        std::size_t rows = 0;
        if (std::string(c.type) == "facial") {
            rows = StyleDB::Expressions()->size();
        } else if (std::string(c.type) == "eyeball") {
            rows = StyleDB::Eyeballs()->size();
        } else {
            for (const ItemDB& row : *StyleDB::GetItemDBList(c.type)) rows += row.type == c.type;
        }
        // Without this, an empty table and an empty button list would agree and the case would
        // pass with nothing checked.
        ASSERT_GT(rows, 0u);
        ASSERT_EQ(Context()->itemButtons.size(), rows);
        for (auto& button : Context()->itemButtons) {
            EXPECT_EQ(button->GetComponent<StyleDB>()->itemType, c.type);
            EXPECT_EQ(button->GetComponent<engine::ui::Image>()->atlasPath,
                      c.secondAtlas ? Context()->iconAtlas2 : Context()->iconAtlas);
        }
    }
}

TEST_F(ItemBrowser, OnePieceTakesTheShirtAndSkirtOffAndASkirtTakesTheOnePieceOff) {
    Context()->HandleMainCategory("cloths");
    Save()->SetEquipItem(3, "shirts");
    ASSERT_EQ(Worn(EquipPosition::MiddleCloth), 158);  // the default look's skirt

    // The handler is called directly because opening cloths lists hair, so there is no one-piece
    // button to press.
    Context()->ItemButtonClicked(5, "onepiece");
    // Shirts and one-pieces share the upper slot, so the id alone would not tell which of the two
    // is worn.
    EXPECT_EQ(Save()->GetItemState(EquipPosition::UpperCloth)->equipItemType, "onepiece");
    EXPECT_EQ(Worn(EquipPosition::UpperCloth), 5);
    EXPECT_EQ(Worn(EquipPosition::MiddleCloth), -1);
    SaveContext file = WorkingLookFile();
    EXPECT_EQ(file.GetItemState(EquipPosition::UpperCloth)->equipItemID, 5);
    EXPECT_EQ(file.GetItemState(EquipPosition::MiddleCloth)->equipItemID, -1);

    // Starts from upper 5 and middle -1; the skirt must turn that into upper -1 and middle 150.
    Context()->ItemButtonClicked(150, "skirts");
    EXPECT_EQ(Worn(EquipPosition::UpperCloth), -1);
    EXPECT_EQ(Worn(EquipPosition::MiddleCloth), 150);
    // The local is a copy of what was read earlier, so the file has to be read again after each
    // click.
    file = WorkingLookFile();
    EXPECT_EQ(file.GetItemState(EquipPosition::UpperCloth)->equipItemID, -1);
    EXPECT_EQ(file.GetItemState(EquipPosition::MiddleCloth)->equipItemID, 150);

    // A skirt over a shirt leaves the shirt on.
    Context()->ItemButtonClicked(3, "shirts");
    Context()->ItemButtonClicked(151, "skirts");
    EXPECT_EQ(Worn(EquipPosition::UpperCloth), 3);
    EXPECT_EQ(Worn(EquipPosition::MiddleCloth), 151);
}

TEST_F(ItemBrowser, TheWornHatPressedAgainComesOffAndARestartKeepsItOff) {
    Context()->HandleMainCategory("props");
    // Hats are the first sub-category of props, so their buttons are listed without pressing a
    // toggle.
    Press(2);
    EXPECT_EQ(Worn(EquipPosition::Hat), 2);
    EXPECT_EQ(Framed(), std::vector<int>{2});
    EXPECT_EQ(WorkingLookFile().GetItemState(EquipPosition::Hat)->equipItemID, 2);

    Press(2);
    EXPECT_EQ(Worn(EquipPosition::Hat), -1);
    EXPECT_TRUE(Framed().empty());
    EXPECT_EQ(WorkingLookFile().GetItemState(EquipPosition::Hat)->equipItemID, -1);

    // A restart reads the working look again: the hat stays off.
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NO_FATAL_FAILURE(ToPlay());
    EXPECT_EQ(Worn(EquipPosition::Hat), -1);
}

TEST_F(ItemBrowser, DefaultSlotItemsPressedAgainStayOnAndLoseTheFrame) {
    struct Case {
        const char* main;
        std::size_t toggle;
        EquipPosition pos;
        int worn;  // from the default look
    };
    // The facial case wears item 0, which is a real item; an empty slot is -1, so zero must not be
    // taken for nothing worn.
    const Case cases[] = {{"makeup", 8, EquipPosition::Lips, 8}, {"facial", 0, EquipPosition::Facial, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        Context()->HandleMainCategory(c.main);
        // Makeup opens on skin, so the lips toggle has to be pressed before the lips buttons
        // exist.
        Toggles()[c.toggle]->Press();
        ASSERT_EQ(Framed(), std::vector<int>{c.worn});
        // A missing file stands as a default time, so a file created by the presses differs from
        // it just as a rewritten one would.
        auto fileBefore = std::filesystem::exists(dir_ / "SaveData.dat")
                              ? std::filesystem::last_write_time(dir_ / "SaveData.dat")
                              : std::filesystem::file_time_type{};

        Press(c.worn);
        EXPECT_EQ(Worn(c.pos), c.worn);
        EXPECT_TRUE(Framed().empty());
        // The second press checks that the frame stays off and does not flip back on with each
        // press.
        Press(c.worn);
        EXPECT_EQ(Worn(c.pos), c.worn);
        EXPECT_TRUE(Framed().empty());
        auto fileAfter = std::filesystem::exists(dir_ / "SaveData.dat")
                             ? std::filesystem::last_write_time(dir_ / "SaveData.dat")
                             : std::filesystem::file_time_type{};
        EXPECT_EQ(fileBefore, fileAfter) << "nothing was put on, so nothing is written";
    }
}

TEST_F(ItemBrowser, PressingAnotherItemMovesTheFrameAndReplacesTheSlot) {
    Context()->HandleMainCategory("cloths");
    Press(12);
    Press(17);
    EXPECT_EQ(Worn(EquipPosition::Hair), 17);
    EXPECT_EQ(Framed(), std::vector<int>{17});
    EXPECT_EQ(WorkingLookFile().GetItemState(EquipPosition::Hair)->equipItemID, 17);
}

TEST_F(ItemBrowser, UnknownMainCategoryChangesNothingButEndsTheMakeupFraming) {
    Context()->HandleMainCategory("makeup");
    // Despite its name, the flag is true while makeup is open and false once another category has
    // been asked for, even an unknown one.
    EXPECT_TRUE(Context()->isExitFromMakeUpMode);
    auto toggles = Toggles();
    auto buttons = Context()->itemButtons.size();

    Context()->HandleMainCategory("nonsense");
    EXPECT_FALSE(Context()->isExitFromMakeUpMode);
    // Compares pointers, so the same toggle objects must still be in place; an equal number of new
    // ones is not enough.
    EXPECT_EQ(Toggles(), toggles);
    EXPECT_EQ(Context()->itemButtons.size(), buttons);
    EXPECT_EQ(Context()->itemCategoryFilter, "skin");

    // Makeup is opened again to raise the flag, since the unknown category has already cleared it
    // and the check after props would otherwise prove nothing.
    Context()->HandleMainCategory("makeup");
    Context()->HandleMainCategory("props");
    EXPECT_FALSE(Context()->isExitFromMakeUpMode);
}

TEST_F(ItemBrowser, MainCategoryButtonsReachTheBrowserThroughTheirBindings) {
    auto* bar = engine::World::Get().Find("Vornika/InGame Canvas/Item Panel/Main Category Bar");
    ASSERT_NE(bar, nullptr);
    // Clicks the real bar button instead of calling HandleMainCategory, so the binding between the
    // two is what gets tested; facial shows by its two toggles.
    bar->Find("Category facial")->GetComponent<engine::ui::Button>()->Click();
    EXPECT_EQ(Toggles().size(), 2u);
    EXPECT_EQ(Context()->itemCategoryFilter, "facial");
}

TEST_F(ItemBrowser, SubPanelCategoryChangedShowsOnlyTheButtonsOfThatType) {
    Context()->HandleMainCategory("cloths");
    // This call filters the buttons already there and does not fill a new list: with hair listed,
    // asking for shirts hides each button, and asking for hair brings the same ones back.
    Context()->SubPanelCategoryChanged("shirts");
    EXPECT_EQ(Context()->itemCategoryFilter, "shirts");
    for (auto& button : Context()->itemButtons) EXPECT_FALSE(button->activeSelf());
    Context()->SubPanelCategoryChanged("hair");
    for (auto& button : Context()->itemButtons) EXPECT_TRUE(button->activeSelf());
}

TEST_F(ItemBrowser, ButtonGroupImageShowsThePressedButtonPressedAndTheOthersDeselected) {
    auto* bar = engine::World::Get().Find("Vornika/InGame Canvas/Item Panel/Main Category Bar");
    ASSERT_NE(bar, nullptr);
    auto* group = bar->GetComponent<ButtonGroupImage>();
    ASSERT_NE(group, nullptr);
    ASSERT_GE(group->buttons.size(), 3u);
    // The handler is chosen by name and the pressed button is given by its object name; the result
    // tells whether the handler name was known.
    ASSERT_TRUE(group->Invoke("OnButtonClicked", "Category makeup"));
    for (std::size_t i = 0; i < group->buttons.size(); ++i) {
        auto* image = group->buttons[i]->GetComponent<engine::ui::Image>();
        bool pressed = group->buttons[i]->name() == "Category makeup";
        // The buttons and the two sprite name lists run in parallel, so index i must mean the same
        // button in all three.
        EXPECT_EQ(image->spriteName(),
                  pressed ? group->pressedSpriteNames[i] : group->deselectedSpriteNames[i]);
    }
    EXPECT_FALSE(group->Invoke("SomethingElse", nullptr));
}

}  // namespace
