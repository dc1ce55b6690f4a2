// LookStore: the look record as the character sees it. Model assembly reads
// which item each slot holds (the reconcile, the linked skin and underwear
// steps, the look's own defaults) and writes only what SetDefaultItem writes: the
// default items and the hair palette reset. The save data implements it;
// the controller hands it to the character, so the character never knows
// where looks are kept.
#pragma once

#include <cstdint>
#include <string>

#include "character/equip_position.h"
#include "character/item_state.h"
#include "character/save_context.h"

class LookStore {
public:
    virtual ~LookStore() = default;

    // The whole look record, or nullptr when no look is loaded.
    virtual const SaveContext* CurrentLook() const = 0;

    // The slot's state; nullptr (logged) for None, Count or when no look is loaded.
    virtual const ItemState* GetItemState(EquipPosition pos) = 0;
    // The slot holds an item (its equipItemID is not -1).
    virtual bool IsEquipedPos(EquipPosition pos) const = 0;
    // The slot of the type takes this item; its colours stay. A type without
    // a slot changes nothing.
    virtual void SetEquipItem(int32_t itemID, const std::string& itemType) = 0;

    virtual int32_t HairPaletteIndex() const = 0;
    virtual void SetHairPaletteIndex(int32_t index) = 0;
    virtual int32_t BrowPaletteIndex() const = 0;
};
