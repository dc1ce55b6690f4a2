/*
 * Translates between equip slots and text in two ways. Item type strings are looked up in a
 * constant table that pairs each with its slot, while slot names come from a switch over the enum.
 * The two are not inverses: "shirts" gives UpperCloth, whose name "UpperCloth" is not itself a
 * type string. Neither function keeps state, so they can be called in any order.
 */
#include "character/equip_position.h"

#include <fmt/format.h>

#include "engine/core/log.h"

namespace {

// The view points at a string literal, which lives as long as the program, so a row owns no text
// and the table can be constexpr.
struct TypeSlot {
    std::string_view type;
    EquipPosition pos;
};
// Strings may share a slot: "shirts" and "onepiece" both give UpperCloth, so a look holds one or
// the other. A string listed twice would only ever use its first row.
constexpr TypeSlot kTypeSlots[] = {
    {"hair", EquipPosition::Hair},
    {"hat", EquipPosition::Hat},
    {"shirts", EquipPosition::UpperCloth},
    {"onepiece", EquipPosition::UpperCloth},
    {"skirts", EquipPosition::MiddleCloth},
    {"socks", EquipPosition::LowerCloth},
    {"shoes", EquipPosition::Shoe},
    {"eyebrow", EquipPosition::Eyebrow},
    {"mascara", EquipPosition::Mascara},
    {"eyeshadow", EquipPosition::Eyeshadow},
    {"cheek", EquipPosition::Cheek},
    {"lens", EquipPosition::Lens},
    {"lips", EquipPosition::Lips},
    {"tatoo", EquipPosition::Tatoo},
    {"glasses", EquipPosition::Glasses},
    {"earring", EquipPosition::Earring},
    {"necklace", EquipPosition::Necklace},
    {"left_bracelet", EquipPosition::BraceletLeft},
    {"right_bracelet", EquipPosition::BraceletRight},
    {"hand_prop", EquipPosition::Hand_Prop},
    {"bag", EquipPosition::Bag},
    {"wing", EquipPosition::Wing},
    {"etc", EquipPosition::Etc},
    {"facial", EquipPosition::Facial},
    {"animation", EquipPosition::Animation},
    {"underwear", EquipPosition::UnderWear},
    {"skin", EquipPosition::Skin},
    {"eyeshadow_color", EquipPosition::EyeshadowColor},
    {"neck_kara", EquipPosition::NeckKara},
    {"eyeball", EquipPosition::Eyeball},
    {"cheek_color", EquipPosition::CheekColor},
    {"bg", EquipPosition::Background},
};

}  // namespace

// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// member added to the enum but not here. The views refer to literals and stay valid after the
// call.
std::string_view EquipPositionName(EquipPosition position) {
    switch (position) {
        case EquipPosition::None:
            return "None";
        case EquipPosition::Hair:
            return "Hair";
        case EquipPosition::Hat:
            return "Hat";
        case EquipPosition::UpperCloth:
            return "UpperCloth";
        case EquipPosition::MiddleCloth:
            return "MiddleCloth";
        case EquipPosition::LowerCloth:
            return "LowerCloth";
        case EquipPosition::Shoe:
            return "Shoe";
        case EquipPosition::Eyebrow:
            return "Eyebrow";
        case EquipPosition::Mascara:
            return "Mascara";
        case EquipPosition::Eyeshadow:
            return "Eyeshadow";
        case EquipPosition::Cheek:
            return "Cheek";
        case EquipPosition::Lens:
            return "Lens";
        case EquipPosition::Lips:
            return "Lips";
        case EquipPosition::Tatoo:
            return "Tatoo";
        case EquipPosition::Ear:
            return "Ear";
        case EquipPosition::Glasses:
            return "Glasses";
        case EquipPosition::Earring:
            return "Earring";
        case EquipPosition::Necklace:
            return "Necklace";
        case EquipPosition::BraceletLeft:
            return "BraceletLeft";
        case EquipPosition::BraceletRight:
            return "BraceletRight";
        case EquipPosition::Hand_Prop:
            return "Hand_Prop";
        case EquipPosition::Bag:
            return "Bag";
        case EquipPosition::Wing:
            return "Wing";
        case EquipPosition::Etc:
            return "Etc";
        case EquipPosition::Facial:
            return "Facial";
        case EquipPosition::Animation:
            return "Animation";
        case EquipPosition::UnderWear:
            return "UnderWear";
        case EquipPosition::Skin:
            return "Skin";
        case EquipPosition::EyeshadowColor:
            return "EyeshadowColor";
        case EquipPosition::NeckKara:
            return "NeckKara";
        case EquipPosition::Eyeball:
            return "Eyeball";
        case EquipPosition::CheekColor:
            return "CheekColor";
        case EquipPosition::Background:
            return "Background";
        case EquipPosition::Count:
            return "Count";
    }
    // Reached by values no member names, such as 18 or 33, which still lie inside a look record.
    return "";
}

EquipPosition ItemTypeToPos(std::string_view itemType) {
    // Rows are tried from the top: "skirts" fails four of them and matches the fifth, giving
    // MiddleCloth (3).
    for (const auto& slot : kTypeSlots) {
        if (slot.type == itemType) return slot.pos;
    }
    // None is -1, so a caller must test the answer before using it as an array index.
    engine::Log::Error(fmt::format("ItemType To Pos asked wrong type : {}", itemType));
    return EquipPosition::None;
}
