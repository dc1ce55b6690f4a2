/*
 * Range-checked access to the slots of the look record. Both getters share one check, and the
 * setter goes through it too, so a bad position is logged and changes nothing.
 */
#include "character/save_context.h"

#include "engine/core/log.h"

const ItemState* SaveContext::GetItemState(EquipPosition pos) const {
    const auto index = static_cast<int32_t>(pos);
    if (index < 0 || index >= kEquipSlotCount) {
        engine::Log::Error("GetItem State No Postion asked!");
        return nullptr;
    }
    return &itemStates[static_cast<std::size_t>(index)];
}

ItemState* SaveContext::GetItemState(EquipPosition pos) {
    // This overload runs on a non-const record, so the const added to reach the shared lookup can
    // be taken off again.
    return const_cast<ItemState*>(static_cast<const SaveContext&>(*this).GetItemState(pos));
}

void SaveContext::SetItemState(int32_t itemID, const std::string& itemType, EquipPosition pos, float r1,
                               float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
    ItemState* state = GetItemState(pos);
    if (!state) return;
    state->equipItemID = itemID;
    state->equipItemType = itemType;
    state->color1 = engine::Color(r1, g1, b1, a1);
    state->color2 = engine::Color(r2, g2, b2, a2);
}
