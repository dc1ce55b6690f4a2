// EquipPosition: the equip slots of a look. The look record and the model's
// table of attached objects both have Count (40) entries indexed by these
// values; 18 and 33..39 are positions without a member.
#pragma once

#include <cstdint>
#include <string_view>

enum class EquipPosition : int32_t {
    None = -1,
    Hair = 0,
    Hat = 1,
    UpperCloth = 2,
    MiddleCloth = 3,
    LowerCloth = 4,
    Shoe = 5,
    Eyebrow = 6,
    Mascara = 7,
    Eyeshadow = 8,
    Cheek = 9,
    Lens = 10,
    Lips = 11,
    Tatoo = 12,
    Ear = 13,
    Glasses = 14,
    Earring = 15,
    Necklace = 16,
    BraceletLeft = 17,
    // NOTE: no member has the value 18.
    BraceletRight = 19,
    Hand_Prop = 20,
    Bag = 21,
    Wing = 22,
    Etc = 23,
    Facial = 24,
    Animation = 25,
    UnderWear = 26,
    Skin = 27,
    EyeshadowColor = 28,
    NeckKara = 29,
    Eyeball = 30,
    CheekColor = 31,
    Background = 32,
    Count = 40,
};

// Number of slots in a look record.
inline constexpr int32_t kEquipSlotCount = static_cast<int32_t>(EquipPosition::Count);

// The member's name ("None", "Hair", ..., "Count"); "" for a value without a member.
std::string_view EquipPositionName(EquipPosition position);

// The slot of an item type string (compared exactly: "wing" is Wing, "wings"
// is no slot). Any other string logs "ItemType To Pos asked wrong type : "
// with it and answers None.
EquipPosition ItemTypeToPos(std::string_view itemType);
