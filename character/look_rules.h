// look_rules: the slot rules as plain functions over a look value. Every
// change of what she wears goes through them: the browser's pick (put on,
// take off, the one-piece exclusion), the default items, the reset and the
// palette choice; each takes a look and answers the changed one. What the
// model shows for a look (the worn items, the items they link, the slots a
// hood hides, and a display mode's stand-ins) is answered here too, so
// ModelHandler only has to make the character match it.
//
// Nothing here touches a model, a file or a singleton: the catalogue rows
// the link rules need are asked through the lookup the caller hands in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "character/equip_position.h"
#include "character/item_state.h"
#include "character/save_context.h"

struct ItemDB;

namespace look_rules {

// The catalogue row of an item, or nullptr when the catalogue has none.
using ItemRowLookup = std::function<const ItemDB*(int32_t itemID, const std::string& itemType)>;

// ---- the look record ----

// The slot of the type holds exactly this id and this type string.
bool IsEquipedItem(const SaveContext& look, int32_t itemID, const std::string& itemType);
// The slot's item id, -1 for an empty slot or a position without a slot.
int32_t WornID(const SaveContext& look, EquipPosition pos);
// The slot of the type takes this item; its colours, position and rot stay.
// A type without a slot changes nothing.
SaveContext SetEquipItem(SaveContext look, int32_t itemID, const std::string& itemType);
// The slot is emptied (id -1, type ""); its colours, position and rot stay.
SaveContext RemoveEquipItem(SaveContext look, EquipPosition pos);
SaveContext RemoveEquipItemAll(SaveContext look);

// ---- the browser's pick ----

// The slots whose item cannot be taken off by picking it again.
bool HasDefaultItem(const std::string& itemType);
// Puts the item on, replacing what its slot held. A one-piece takes the
// skirt off; a skirt takes a one-piece off (a shirt stays).
SaveContext PutOn(SaveContext look, int32_t itemID, const std::string& itemType);
// Takes the worn item of the type's slot off, unless that slot has a default.
SaveContext TakeOff(SaveContext look, const std::string& itemType);
// The item button: the worn item picked again comes off (or stays, for a
// slot with a default); any other item is put on.
SaveContext Pick(SaveContext look, int32_t itemID, const std::string& itemType);

// ---- defaults ----

// The item a reset puts in the slot (LowerCloth's is a skirt, which lands in
// MiddleCloth); nothing for a slot without one.
std::optional<ItemState> DefaultItem(EquipPosition pos);
// The slot's default item into the look; for Hair the hair palette goes back to 0 first.
SaveContext SetDefaultItem(SaveContext look, EquipPosition pos);
// Every slot emptied, then every default item, positions 0 to 39 in order.
SaveContext ResetLook(SaveContext look);
// The look of a first run (no working look yet): no hair, the default face,
// pose, underwear and skirt, and background 4.
SaveContext FirstRunLook();

// ---- the palettes ----
SaveContext SetHairPaletteIndex(SaveContext look, int32_t index);
SaveContext SetBrowPaletteIndex(SaveContext look, int32_t index);

// ---- what the character shows ----

// How she is shown. The makeup close-up ties her hair back: a worn hair is
// shown as the short hair 34 and a hat is not shown, while the look keeps both.
enum class Display { Dressed, MakeUpCloseUp };

// What the model wears: for each slot the item shown there (empty: none),
// and whether the slot's model is hidden.
struct ShownLook {
    std::array<ItemState, kEquipSlotCount> items{};
    std::array<bool, kEquipSlotCount> hidden{};
};

// The look as the model shows it in `display`: every worn item, the items
// they link (a link that lands on a slot the look fills itself gives way to
// the look's own item), and the slots hidden by a -2 link (the bunny hood
// hides the hair) of an item that is shown.
ShownLook Shown(const SaveContext& look, Display display, const ItemRowLookup& rows);

}  // namespace look_rules
