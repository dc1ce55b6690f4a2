// SaveContext: the look record, one ItemState per equip slot plus the camera
// pose and the two palette choices. It is the in-memory form of the current
// look and the unit the save slots store (SaveData does the storing).
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "character/equip_position.h"
#include "character/item_state.h"

struct SaveContext {
    int32_t SaveVersion = 0;
    // Indexed by EquipPosition value; every element exists, an empty slot is an empty ItemState.
    std::array<ItemState, kEquipSlotCount> itemStates{};
    glm::vec3 cameraPosition{0.0f, 0.0f, 0.0f};
    // NOTE: all four components zero, not identity: a new record has no camera pose yet.
    glm::quat cameraRotation{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t hairPaletteIndex = 0;
    int32_t browPaletteIndex = 0;

    // The slot at `pos`; logs and answers nullptr for None, Count or any other
    // value outside 0..39.
    ItemState* GetItemState(EquipPosition pos);
    const ItemState* GetItemState(EquipPosition pos) const;

    // Writes id, type and both colours of the slot; position and rot stay.
    void SetItemState(int32_t itemID, const std::string& itemType, EquipPosition pos, float r1, float g1,
                      float b1, float a1, float r2, float g2, float b2, float a2);

    bool operator==(const SaveContext&) const = default;
};
