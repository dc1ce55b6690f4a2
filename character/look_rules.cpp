/*
 * Applies the rules for changing a look and works out what the character shows for it. The
 * changing functions take a look by value and hand back the altered copy, so a caller has to keep
 * the result. Pick chooses between TakeOff and PutOn, and those, like the resets, come down to
 * SetEquipItem and RemoveEquipItem, which write only a slot's id and type. Shown leaves the look
 * alone and builds a separate result: first the worn items, then the display mode's changes, then
 * the catalogue links.
 */
#include "character/look_rules.h"

#include <fmt/format.h>

#include <utility>

#include "catalogue/item_db.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"

namespace look_rules {

namespace {

// The short hair the makeup close-up shows in place of hers: clear of the face.
constexpr int32_t kMakeUpHair = 34;
// Linked items chain (a top brings its collar); a catalogue whose links loop
// is cut here.
constexpr int kMaxLinkDepth = 8;

// The pos field is only the key DefaultItem searches by; the slot the item lands in follows from
// its type, so the two can differ.
struct Default {
    EquipPosition pos;
    int32_t id;
    const char* type;
};
// What a reset puts in each slot that has a default (socks' slot puts on a skirt).
constexpr Default kDefaultItems[] = {
    {EquipPosition::Hair, 34, "hair"},          {EquipPosition::LowerCloth, 158, "skirts"},
    {EquipPosition::Eyebrow, 7, "eyebrow"},     {EquipPosition::Mascara, 268, "mascara"},
    {EquipPosition::Eyeshadow, 0, "eyeshadow"}, {EquipPosition::Cheek, 2, "cheek"},
    {EquipPosition::Lens, 41, "lens"},          {EquipPosition::Lips, 8, "lips"},
    {EquipPosition::Tatoo, 6, "tatoo"},         {EquipPosition::Facial, 0, "facial"},
    {EquipPosition::Animation, 0, "animation"}, {EquipPosition::UnderWear, 49, "underwear"},
    {EquipPosition::Skin, 0, "skin"},           {EquipPosition::EyeshadowColor, 8, "eyeshadow_color"},
    {EquipPosition::Eyeball, 0, "eyeball"},     {EquipPosition::CheekColor, 20, "cheek_color"},
    {EquipPosition::Background, 4, "bg"},
};

// The look a first run starts with; a later row for the same slot replaces an
// earlier one (animation and bg appear twice).
struct FirstRunItem {
    const char* type;
    int32_t id;
};
// Rows are applied from first to last, so the background ends as 4, not 0.
constexpr FirstRunItem kFirstRunLook[] = {
    {"animation", 0},  {"bg", 0},           {"eyebrow", 7},         {"animation", 0},
    {"mascara", 268},  {"skin", 0},         {"eyeshadow_color", 8}, {"eyeshadow", 0},
    {"cheek", 2},      {"cheek_color", 20}, {"lens", 41},           {"lips", 8},
    {"underwear", 49}, {"eyeball", 0},      {"facial", 0},          {"tatoo", 6},
    {"bg", 4},         {"skirts", 158},
};

// Callers make sure of the range first: None is -1 and would wrap to a huge index.
std::size_t Index(EquipPosition pos) {
    return static_cast<std::size_t>(pos);
}

// Checks the array range, not membership: 18 and 33 to 39 pass, while None and Count (40) do not.
bool IsSlot(EquipPosition pos) {
    const auto value = static_cast<int32_t>(pos);
    return value >= 0 && value < kEquipSlotCount;
}

bool IsWorn(const ItemState& state) {
    return state.equipItemID != -1;
}

}  // namespace

// ---- the look record ------------------------------------------------------------

bool IsEquipedItem(const SaveContext& look, int32_t itemID, const std::string& itemType) {
    // The type is compared as well as the id because types can share a slot: a shirt and a
    // one-piece with the same id are different items.
    const ItemState* state = look.GetItemState(ItemTypeToPos(itemType));
    return state && state->equipItemID == itemID && state->equipItemType == itemType;
}

int32_t WornID(const SaveContext& look, EquipPosition pos) {
    return IsSlot(pos) ? look.itemStates[Index(pos)].equipItemID : -1;
}

SaveContext SetEquipItem(SaveContext look, int32_t itemID, const std::string& itemType) {
    if (ItemState* state = look.GetItemState(ItemTypeToPos(itemType))) {
        state->equipItemID = itemID;
        state->equipItemType = itemType;
    }
    return look;
}

// Id and type are cleared together, so a later test of the slot's type, such as PutOn's for
// "onepiece", cannot match an item that is gone.
SaveContext RemoveEquipItem(SaveContext look, EquipPosition pos) {
    if (ItemState* state = look.GetItemState(pos)) {
        state->equipItemID = -1;
        state->equipItemType.clear();
    }
    return look;
}

SaveContext RemoveEquipItemAll(SaveContext look) {
    for (int32_t pos = 0; pos < kEquipSlotCount; ++pos)
        look = RemoveEquipItem(std::move(look), static_cast<EquipPosition>(pos));
    return look;
}

// ---- the browser's pick -----------------------------------------------------------

bool HasDefaultItem(const std::string& itemType) {
    // Hair, LowerCloth and Background have a row in kDefaultItems but are left out here, so a
    // reset fills them, yet picking the worn hair or background again takes it off.
    switch (ItemTypeToPos(itemType)) {
        case EquipPosition::Eyebrow:
        case EquipPosition::Mascara:
        case EquipPosition::Eyeshadow:
        case EquipPosition::Cheek:
        case EquipPosition::Lens:
        case EquipPosition::Lips:
        case EquipPosition::Tatoo:
        case EquipPosition::Facial:
        case EquipPosition::Animation:
        case EquipPosition::UnderWear:
        case EquipPosition::Skin:
        case EquipPosition::EyeshadowColor:
        case EquipPosition::Eyeball:
        case EquipPosition::CheekColor:
            return true;
        default:
            return false;
    }
}

SaveContext PutOn(SaveContext look, int32_t itemID, const std::string& itemType) {
    const EquipPosition slot = ItemTypeToPos(itemType);
    if (slot == EquipPosition::None) return look;
    // The slot's previous item goes; "shirts" and "onepiece" share UpperCloth,
    // so a one-piece replaces a shirt and the other way round.
    look = SetEquipItem(RemoveEquipItem(std::move(look), slot), itemID, itemType);
    // The new item is already in its slot here, so only its rival is removed. A skirt put on over
    // a one-piece empties UpperCloth; over a shirt it leaves it, which is why the type string is
    // tested and not just the slot.
    if (itemType == "onepiece") {
        look = RemoveEquipItem(std::move(look), EquipPosition::MiddleCloth);
    } else if (slot == EquipPosition::MiddleCloth &&
               look.itemStates[Index(EquipPosition::UpperCloth)].equipItemType == "onepiece") {
        look = RemoveEquipItem(std::move(look), EquipPosition::UpperCloth);
    }
    return look;
}

// Empties the slot whatever it holds: "shirts" also takes off a one-piece. Pick avoids that by
// checking for the exact item first.
SaveContext TakeOff(SaveContext look, const std::string& itemType) {
    if (HasDefaultItem(itemType)) return look;
    return RemoveEquipItem(std::move(look), ItemTypeToPos(itemType));
}

SaveContext Pick(SaveContext look, int32_t itemID, const std::string& itemType) {
    if (IsEquipedItem(look, itemID, itemType)) return TakeOff(std::move(look), itemType);
    return PutOn(std::move(look), itemID, itemType);
}

// ---- defaults -----------------------------------------------------------------------

std::optional<ItemState> DefaultItem(EquipPosition pos) {
    for (const Default& item : kDefaultItems)
        if (item.pos == pos) return ItemState(item.id, item.type);
    return std::nullopt;
}

// The item goes in by its own type, so LowerCloth leaves its own slot alone and writes skirt 158
// into MiddleCloth. The hair palette is the only one reset.
SaveContext SetDefaultItem(SaveContext look, EquipPosition pos) {
    if (pos == EquipPosition::Hair) look.hairPaletteIndex = 0;
    if (auto item = DefaultItem(pos))
        look = SetEquipItem(std::move(look), item->equipItemID, item->equipItemType);
    return look;
}

// Slot colours and the brow palette index come through a reset unchanged, since neither step
// writes them.
SaveContext ResetLook(SaveContext look) {
    look = RemoveEquipItemAll(std::move(look));
    for (int32_t pos = 0; pos < kEquipSlotCount; ++pos)
        look = SetDefaultItem(std::move(look), static_cast<EquipPosition>(pos));
    return look;
}

SaveContext FirstRunLook() {
    SaveContext look;
    for (const FirstRunItem& item : kFirstRunLook) look = SetEquipItem(std::move(look), item.id, item.type);
    return look;
}

// ---- the palettes ---------------------------------------------------------------------

SaveContext SetHairPaletteIndex(SaveContext look, int32_t index) {
    look.hairPaletteIndex = index;
    return look;
}

SaveContext SetBrowPaletteIndex(SaveContext look, int32_t index) {
    look.browPaletteIndex = index;
    return look;
}

// ---- what the character shows -----------------------------------------------------------

ShownLook Shown(const SaveContext& look, Display display, const ItemRowLookup& rows) {
    ShownLook shown;
    for (int32_t i = 0; i < kEquipSlotCount; ++i) {
        const ItemState& state = look.itemStates[static_cast<std::size_t>(i)];
        // Only id and type are copied, so the slot's colours do not reach the shown look.
        if (IsWorn(state))
            shown.items[static_cast<std::size_t>(i)] = ItemState(state.equipItemID, state.equipItemType);
    }
    if (display == Display::MakeUpCloseUp) {
        ItemState& hair = shown.items[Index(EquipPosition::Hair)];
        if (IsWorn(hair)) hair = ItemState(kMakeUpHair, "hair");
        // The hat stays in items and is only marked hidden, so its model can be kept and switched
        // back on.
        shown.hidden[Index(EquipPosition::Hat)] = true;
    }

    // Links, in position order: each shown item brings its chain of linked
    // items into their slots unless the look fills the slot itself; a -2 at
    // any step hides the model of its slot, when the item is itself shown.
    const auto picked = shown.items;
    // Occupied slots are judged by the picked copy, not by shown.items, which changes during the
    // loop. When two items link into the same free slot, the one at the higher position therefore
    // wins.
    for (int32_t i = 0; i < kEquipSlotCount; ++i) {
        const ItemState& item = picked[static_cast<std::size_t>(i)];
        // Calling an empty std::function throws, so without a lookup the links are skipped and the
        // worn items stand alone.
        if (!IsWorn(item) || !rows) continue;
        // Belongs to the item that starts the chain and holds for all its links: in the close-up
        // the hidden hat cannot hide the hair, though its linked items are still added.
        const bool visible = !shown.hidden[static_cast<std::size_t>(i)];
        int32_t id = item.equipItemID;
        std::string type = item.equipItemType;
        for (int depth = 0;; ++depth) {
            // A linked item is placed before its own row is asked for, so it stays shown even if
            // the catalogue has no row for it.
            const ItemDB* row = rows(id, type);
            if (!row) break;
            // Tested before the general negative case below, which would otherwise end the chain
            // without hiding anything.
            if (row->add_index_1 == -2) {
                const EquipPosition hiddenSlot = ItemTypeToPos(row->add_type_1);
                if (visible && IsSlot(hiddenSlot) && !StyleDB::IsTextureType(type))
                    shown.hidden[Index(hiddenSlot)] = true;
                break;
            }
            if (row->add_index_1 < 0) break;
            // Depths 0 to 7 each follow one link, so eight are followed at most; a ninth is logged
            // and dropped, which also ends a loop.
            if (depth >= kMaxLinkDepth) {
                engine::Log::Error(fmt::format("The links of {} {} go deeper than {}; cut here",
                                               item.equipItemType, item.equipItemID, kMaxLinkDepth));
                break;
            }
            id = row->add_index_1;
            type = row->add_type_1;
            const EquipPosition linkSlot = ItemTypeToPos(type);
            if (!IsSlot(linkSlot)) break;
            // The chain goes on from the linked item even when the look's own item keeps the slot.
            if (!IsWorn(picked[Index(linkSlot)])) shown.items[Index(linkSlot)] = ItemState(id, type);
        }
    }
    return shown;
}

}  // namespace look_rules
