// The slot rules alone: a look value in, the changed look out, with a small
// catalogue of link rows in place of the real one.
#include "character/look_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "catalogue/item_db.h"
#include "support/log_capture.h"

namespace {

using engine::LogLevel;
using look_rules::Display;

// Runs the slot rules on plain SaveContext values and compares what each slot wears afterwards,
// with no model or scene behind them. The rule functions hand back the changed look, so a test
// goes on with the returned value and can still compare it with the one it passed in. Looks are
// built mainly with PutOn, changed with Pick, ResetLook or RemoveEquipItem, and turned by Shown
// into items plus a hidden flag per slot. An empty slot reads as -1, because 0 is a real item id.
int Worn(const SaveContext& look, EquipPosition pos) {
    return look_rules::WornID(look, pos);
}

// The slot arrays are indexed by the position's own number, so the values of EquipPosition are
// part of their layout.
std::size_t At(EquipPosition pos) {
    return static_cast<std::size_t>(pos);
}

// Link rows by (type, id): the bunny hood hides the hair, a one-piece brings
// its collar, two bags link each other for ever.
class Rows {
public:
    // Bag 1 leads to 2 and 2 back to 1, so following the links has no end unless Shown stops it.
    // The hat's -2 is not an item id: the tests below expect it to hide the slot of its link type.
    Rows() {
        Add("hat", 8, "hair", -2);
        Add("onepiece", 14, "neck_kara", 3);
        Add("neck_kara", 3, "", -1);
        Add("bag", 1, "bag", 2);
        Add("bag", 2, "bag", 1);
    }
    // The returned function keeps a pointer to this object and hands out pointers into rows_, so
    // the Rows must outlive both. It takes id before type, the reverse of the map key, and answers
    // nullptr for a pair that was not added.
    look_rules::ItemRowLookup Lookup() const {
        return [this](int32_t id, const std::string& type) -> const ItemDB* {
            auto it = rows_.find({type, id});
            return it == rows_.end() ? nullptr : &it->second;
        };
    }

private:
    // Adding the same type and id again replaces the earlier row.
    void Add(const std::string& type, int id, const std::string& linkType, int link) {
        ItemDB row;
        row.index = id;
        row.type = type;
        row.add_type_1 = linkType;
        row.add_index_1 = link;
        rows_[{type, id}] = row;
    }
    std::map<std::pair<std::string, int>, ItemDB> rows_;
};

TEST(LookRules, PickPutsOnReplacesOrTakesOffByTheSlotRules) {
    struct Step {
        int id;
        const char* type;
        EquipPosition pos;
        int upperAfter, middleAfter, posAfter;
    };
    // From a shirt and a skirt, each step applied to the look the last one left.
    constexpr Step steps[] = {
        {5, "onepiece", EquipPosition::UpperCloth, 5, -1, 5},       // a one-piece takes shirt and skirt
        {150, "skirts", EquipPosition::MiddleCloth, -1, 150, 150},  // a skirt takes the one-piece
        {3, "shirts", EquipPosition::UpperCloth, 3, 150, 3},
        {151, "skirts", EquipPosition::MiddleCloth, 3, 151, 151},  // a shirt stays under a skirt
        {151, "skirts", EquipPosition::MiddleCloth, 3, -1, -1},    // picked again: off
        {2, "hat", EquipPosition::Hat, 3, -1, 2},
        {2, "hat", EquipPosition::Hat, 3, -1, -1},
        {7, "eyebrow", EquipPosition::Eyebrow, 3, -1, 7},
        {7, "eyebrow", EquipPosition::Eyebrow, 3, -1, 7},  // a slot with a default keeps it
    };
    // Starts from shirt 9 and skirt 158. The first step puts one-piece 5 in the upper slot and
    // empties the middle one, giving 5 and -1; the second step's skirt 150 turns that into -1 and
    // 150. Since each row builds on the last, inserting or moving a step can change the expected
    // values after it.
    SaveContext look = look_rules::PutOn(look_rules::PutOn(SaveContext{}, 9, "shirts"), 158, "skirts");
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.type) + " " + std::to_string(step.id));
        look = look_rules::Pick(std::move(look), step.id, step.type);
        EXPECT_EQ(Worn(look, EquipPosition::UpperCloth), step.upperAfter);
        EXPECT_EQ(Worn(look, EquipPosition::MiddleCloth), step.middleAfter);
        EXPECT_EQ(Worn(look, step.pos), step.posAfter);
    }
}

TEST(LookRules, ATakeOffKeepsTheSlotColoursAndATypeWithoutASlotChangesNothing) {
    test_support::LogCapture log;
    SaveContext look;
    // The four numbers after the slot are color1, which must still be there once the item itself
    // has gone.
    look.SetItemState(12, "hair", EquipPosition::Hair, 1, 0.5f, 0.25f, 1, 0, 0, 0, 1);
    // Hair comes off when picked again although ResetLook has a default for it: having a default
    // item and refusing to be emptied are separate rules.
    const SaveContext off = look_rules::Pick(look, 12, "hair");
    EXPECT_EQ(Worn(off, EquipPosition::Hair), -1);
    EXPECT_EQ(off.itemStates[At(EquipPosition::Hair)].equipItemType, "");
    EXPECT_EQ(off.itemStates[At(EquipPosition::Hair)].color1, engine::Color(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(look_rules::Pick(look, 1, "wings"), look);
    EXPECT_TRUE(log.Has(LogLevel::Error, "ItemType To Pos asked wrong type : wings"));
}

TEST(LookRules, AResetEmptiesEverySlotThenPutsTheDefaultsOn) {
    SaveContext look;
    look = look_rules::PutOn(std::move(look), 8, "hat");
    look = look_rules::PutOn(std::move(look), 14, "onepiece");
    look = look_rules::PutOn(std::move(look), 270, "mascara");
    // Both palette indices start away from 0 so that their different treatment shows: the hair's
    // goes from 5 to 0, the brows' stays at 3.
    look.hairPaletteIndex = 5;
    look.browPaletteIndex = 3;
    const SaveContext reset = look_rules::ResetLook(look);
    EXPECT_EQ(Worn(reset, EquipPosition::Hat), -1);
    EXPECT_EQ(Worn(reset, EquipPosition::UpperCloth), -1);
    EXPECT_EQ(Worn(reset, EquipPosition::Hair), 34);
    EXPECT_EQ(Worn(reset, EquipPosition::MiddleCloth), 158) << "socks' slot puts on a skirt";
    EXPECT_EQ(Worn(reset, EquipPosition::LowerCloth), -1);
    EXPECT_EQ(Worn(reset, EquipPosition::Mascara), 268);
    EXPECT_EQ(Worn(reset, EquipPosition::Background), 4);
    EXPECT_EQ(reset.hairPaletteIndex, 0) << "the default hair takes palette entry 0";
    EXPECT_EQ(reset.browPaletteIndex, 3);
    // Every slot with a default has its item; the others are empty.
    for (int i = 0; i < kEquipSlotCount; ++i) {
        const auto pos = static_cast<EquipPosition>(i);
        SCOPED_TRACE(i);
        // These two break the slot-for-slot match: the default asked for at LowerCloth is skirt
        // 158, which is worn at MiddleCloth.
        if (pos == EquipPosition::LowerCloth || pos == EquipPosition::MiddleCloth) continue;
        EXPECT_EQ(Worn(reset, pos) != -1, look_rules::DefaultItem(pos).has_value());
    }
    // Resetting twice gives the same whole look, palette indices included.
    EXPECT_EQ(look_rules::ResetLook(reset), reset);
}

TEST(LookRules, AFirstRunWearsTheDefaultFaceAndSkirtWithoutHair) {
    const SaveContext look = look_rules::FirstRunLook();
    // Unlike ResetLook, which puts on hair 34.
    EXPECT_EQ(Worn(look, EquipPosition::Hair), -1);
    EXPECT_EQ(Worn(look, EquipPosition::MiddleCloth), 158);
    EXPECT_EQ(Worn(look, EquipPosition::Eyebrow), 7);
    EXPECT_EQ(Worn(look, EquipPosition::Background), 4) << "the later row wins";
    EXPECT_EQ(Worn(look, EquipPosition::Animation), 0);
}

TEST(LookRules, TheShownLookHidesTheHairUnderTheHoodAndBringsLinks) {
    const Rows rows;
    SaveContext look;
    look = look_rules::PutOn(std::move(look), 17, "hair");
    look = look_rules::PutOn(std::move(look), 8, "hat");
    look = look_rules::PutOn(std::move(look), 14, "onepiece");

    // Rows has no hair row, so hair 17 is shown although its lookup gives nullptr. The collar
    // comes from the one-piece's link and was not put on in the look.
    const auto dressed = look_rules::Shown(look, Display::Dressed, rows.Lookup());
    EXPECT_EQ(dressed.items[At(EquipPosition::Hair)].equipItemID, 17);
    EXPECT_TRUE(dressed.hidden[At(EquipPosition::Hair)]) << "the hood hides whatever hair is worn";
    EXPECT_FALSE(dressed.hidden[At(EquipPosition::Hat)]);
    EXPECT_EQ(dressed.items[At(EquipPosition::NeckKara)], ItemState(3, "neck_kara"));

    // The close-up: the short hair stands in, the hood goes and with it its hiding.
    const auto closeUp = look_rules::Shown(look, Display::MakeUpCloseUp, rows.Lookup());
    EXPECT_EQ(closeUp.items[At(EquipPosition::Hair)], ItemState(34, "hair"));
    EXPECT_FALSE(closeUp.hidden[At(EquipPosition::Hair)]);
    EXPECT_TRUE(closeUp.hidden[At(EquipPosition::Hat)]);
    EXPECT_EQ(closeUp.items[At(EquipPosition::Hat)].equipItemID, 8) << "hidden, not taken off";
    EXPECT_EQ(Worn(look, EquipPosition::Hair), 17) << "the look itself is not changed";

    // No hair worn: no stand-in.
    const SaveContext bare = look_rules::RemoveEquipItem(look, EquipPosition::Hair);
    EXPECT_EQ(look_rules::Shown(bare, Display::MakeUpCloseUp, rows.Lookup())
                  .items[At(EquipPosition::Hair)]
                  .equipItemID,
              -1);
}

TEST(LookRules, TheLooksOwnItemBeatsALinkAndALinkLoopIsCut) {
    test_support::LogCapture log;
    const Rows rows;
    SaveContext look;
    look = look_rules::PutOn(std::move(look), 14, "onepiece");
    // The one-piece's link would bring collar 3 into this slot, but the look holds 5 there.
    look = look_rules::SetEquipItem(std::move(look), 5, "neck_kara");
    look = look_rules::PutOn(std::move(look), 1, "bag");
    const auto shown = look_rules::Shown(look, Display::Dressed, rows.Lookup());
    EXPECT_EQ(shown.items[At(EquipPosition::NeckKara)], ItemState(5, "neck_kara"));
    // Bag 2 is linked into the slot bag 1 already holds, so bag 1 stays, while the endless chain
    // is cut and logged.
    EXPECT_EQ(shown.items[At(EquipPosition::Bag)], ItemState(1, "bag"));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "go deeper than"));
}

}  // namespace
