/*
 * Checks the record of what the character wears at three levels: SaveContext as an array of slots,
 * the mapping from catalogue type strings to slots, and the equip calls that join the two. An
 * equip call turns the type into a slot and then writes that slot in saveData. An unknown type or
 * an absent saveData therefore has to end in a logged error and no change. GetItemState returns a
 * pointer into the record, so a pointer taken early also shows later writes, and several tests
 * rely on that.
 */
#include <gtest/gtest.h>

#include "character/save_context.h"
#include "persistence/persistence_fixture.h"
#include "persistence/save_data.h"

namespace {

using engine::LogLevel;

TEST(SaveContext, NewRecordHasFortyEmptySlotsAndNoCameraPose) {
    const SaveContext record;
    for (const ItemState& state : record.itemStates) {
        EXPECT_EQ(state, ItemState());
        EXPECT_EQ(state.equipItemType, "");
        EXPECT_EQ(state.equipItemID, -1);
        EXPECT_EQ(state.color1, engine::Color(0, 0, 0, 0));
        // The quaternion's first argument is w, so this is the identity: an empty slot has no
        // turn.
        EXPECT_EQ(state.rot, glm::quat(1, 0, 0, 0));
    }
    EXPECT_EQ(record.itemStates.size(), 40u);
    EXPECT_EQ(record.cameraPosition, glm::vec3(0));
    // Unlike the slots' identity, an all-zero quaternion is not a rotation, so it cannot be
    // confused with a stored camera pose.
    EXPECT_EQ(record.cameraRotation, glm::quat(0, 0, 0, 0));
    EXPECT_EQ(record.hairPaletteIndex, 0);
    EXPECT_EQ(record.browPaletteIndex, 0);
}

// None and Count are values of the enum but not slots, so both the read and the write have to
// refuse them before touching the array.
TEST(SaveContext, NoneAndCountAreRefusedWithTheLoggedLine) {
    LogCapture log;
    SaveContext record;
    const SaveContext before = record;
    for (EquipPosition pos : {EquipPosition::None, EquipPosition::Count}) {
        SCOPED_TRACE(static_cast<int>(pos));
        log.Clear();
        EXPECT_EQ(record.GetItemState(pos), nullptr);
        record.SetItemState(5, "hat", pos, 1, 1, 1, 1, 1, 1, 1, 1);
        // One error comes from the read and one from the write. The log is cleared on each pass,
        // so the second value does not add to the first.
        EXPECT_EQ(log.Count(LogLevel::Error), 2);
        EXPECT_TRUE(log.Has(LogLevel::Error, "GetItem State No Postion asked!"));
    }
    EXPECT_EQ(record, before);
}

TEST(SaveContext, SetItemStateWritesIdTypeAndColoursButKeepsPlacement) {
    SaveContext record;
    ItemState* hat = record.GetItemState(EquipPosition::Hat);
    ASSERT_NE(hat, nullptr);
    hat->position = {1, 2, 3};
    hat->rot = glm::quat(0, 1, 0, 0);
    // The eight numbers are two colours in r, g, b, a order. Position and rotation are not among
    // the arguments, so the values set above have to survive.
    record.SetItemState(12, "hat", EquipPosition::Hat, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f);
    EXPECT_EQ(hat->equipItemID, 12);
    EXPECT_EQ(hat->equipItemType, "hat");
    EXPECT_EQ(hat->Color1(), engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(hat->Color2(), engine::Color(0.5f, 0.6f, 0.7f, 0.8f));
    EXPECT_EQ(hat->position, glm::vec3(1, 2, 3));
    EXPECT_EQ(hat->rot, glm::quat(0, 1, 0, 0));
}

TEST(ItemTypeToPos, MapsEveryTypeStringExactly) {
    struct Case {
        const char* type;
        EquipPosition pos;
    };
    // Several types can share a slot, as shirts and onepiece do, so the type cannot be worked out
    // from the slot. That is why the record stores the type string beside the id.
    constexpr Case known[] = {
        {"hair", EquipPosition::Hair},
        {"shirts", EquipPosition::UpperCloth},
        {"onepiece", EquipPosition::UpperCloth},
        {"skirts", EquipPosition::MiddleCloth},
        {"socks", EquipPosition::LowerCloth},
        {"wing", EquipPosition::Wing},
        {"right_bracelet", EquipPosition::BraceletRight},
        {"hand_prop", EquipPosition::Hand_Prop},
        {"neck_kara", EquipPosition::NeckKara},
        {"cheek_color", EquipPosition::CheekColor},
        {"bg", EquipPosition::Background},
        {"tatoo", EquipPosition::Tatoo},
    };
    LogCapture log;
    for (const auto& c : known) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SaveData::ItemTypeToPos(c.type), c.pos);
    }
    EXPECT_EQ(log.lines().size(), 0u);

    // Catalogue types without a slot, and near misses: compared exactly.
    for (const char* type :
         {"wings", "ring", "faceetc", "ear", "cloths", "makeup", "accesary", "Hair", "hair ", ""}) {
        SCOPED_TRACE(type);
        // Cleared for each type, so the line found below belongs to this type and not to the one
        // before it.
        log.Clear();
        EXPECT_EQ(SaveData::ItemTypeToPos(type), EquipPosition::None);
        EXPECT_TRUE(log.Has(LogLevel::Error, std::string("ItemType To Pos asked wrong type : ") + type));
    }
}

// Gives the save object a new, empty record directly, so these tests start from a known look
// without loading one.
class LookRecord : public PersistenceTest {
protected:
    void SetUp() override {
        PersistenceTest::SetUp();
        save_->saveData = std::make_unique<SaveContext>();
    }
};

TEST_F(LookRecord, NewRecordHasNothingEquipped) {
    for (int pos = 0; pos < 40; ++pos)
        EXPECT_FALSE(save_->IsEquipedPos(static_cast<EquipPosition>(pos))) << pos;
    EXPECT_EQ(save_->HairPaletteIndex(), 0);
    EXPECT_EQ(save_->BrowPaletteIndex(), 0);
}

TEST_F(LookRecord, OnePieceAndShirtShareTheUpperClothSlot) {
    save_->SetEquipItem(3, "onepiece");
    EXPECT_TRUE(save_->IsEquipedItem(3, "onepiece"));
    // An item is identified by id and type together; the id alone would confuse items from
    // different catalogue types in the same slot.
    EXPECT_FALSE(save_->IsEquipedItem(3, "shirts")) << "same id, other type string";
    save_->SetEquipItem(9, "shirts");
    EXPECT_EQ(save_->GetItemState(EquipPosition::UpperCloth)->equipItemType, "shirts");
    EXPECT_FALSE(save_->IsEquipedItem(3, "onepiece"));
}

TEST_F(LookRecord, TakingAnItemOffKeepsTheSlotColours) {
    const engine::Color pink(1.0f, 0.5f, 0.75f, 1.0f);
    // Written through the record itself, because SetEquipItem takes no colours.
    save_->saveData->SetItemState(34, "hair", EquipPosition::Hair, pink.r, pink.g, pink.b, pink.a, 0, 0, 0,
                                  1);
    save_->RemoveEquipItem(EquipPosition::Hair);
    // This pointer is used again after the next item goes on. Id and type are back to their empty
    // values while the colour stays, so hair 35 inherits the pink.
    const ItemState* hair = save_->GetItemState("hair");
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->equipItemID, -1);
    EXPECT_EQ(hair->equipItemType, "");
    EXPECT_EQ(hair->color1, pink);
    save_->SetEquipItem(35, "hair");
    EXPECT_EQ(hair->color1, pink);
    EXPECT_TRUE(save_->IsEquipedPos(EquipPosition::Hair));
}

TEST_F(LookRecord, UnknownTypeChangesNoSlot) {
    // A full copy by value; comparing it at the end covers each slot and the palette indexes at
    // once.
    const SaveContext before = *save_->saveData;
    save_->SetEquipItem(1, "wings");
    EXPECT_FALSE(save_->IsEquipedItem(1, "wings"));
    EXPECT_EQ(save_->GetItemState("wings"), nullptr);
    EXPECT_EQ(*save_->saveData, before);
    EXPECT_TRUE(log_.HasContaining(LogLevel::Error, "ItemType To Pos asked wrong type : wings"));
}

TEST_F(LookRecord, RemoveEquipItemAllEmptiesEverySlot) {
    save_->SetEquipItem(7, "eyebrow");
    save_->SetEquipItem(4, "bg");
    save_->SetHairPaletteIndex(3);
    save_->RemoveEquipItemAll();
    for (int pos = 0; pos < 40; ++pos)
        EXPECT_FALSE(save_->IsEquipedPos(static_cast<EquipPosition>(pos))) << pos;
    EXPECT_EQ(save_->HairPaletteIndex(), 3) << "the palette choice is not a slot";
}

TEST_F(LookRecord, OperationsBeforeTheLookIsLoadedLogAndChangeNothing) {
    // Puts the object in the state it has before a look is loaded. The calls below must not create
    // a record on their own, so saveData has to be null at the end as well.
    save_->saveData.reset();
    save_->SetEquipItem(7, "eyebrow");
    save_->RemoveEquipItemAll();
    save_->SetHairPaletteIndex(2);
    EXPECT_FALSE(save_->IsEquipedItem(7, "eyebrow"));
    EXPECT_EQ(save_->GetItemState(EquipPosition::Hair), nullptr);
    EXPECT_EQ(save_->saveData, nullptr);
    EXPECT_TRUE(log_.HasContaining(LogLevel::Error, "before the look was loaded"));
}

}  // namespace
