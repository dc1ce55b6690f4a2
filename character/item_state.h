// ItemState: one slot of a look. A slot is worn when equipItemID is not -1.
// The look is drawn from the type and id alone; the colours, position and
// rotation are kept with the record and restored with it, but nothing writes
// position or rot after construction.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <utility>

#include "engine/core/color.h"

struct ItemState {
    std::string equipItemType;
    int32_t equipItemID = -1;
    engine::Color color1;
    engine::Color color2;
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};  // (w, x, y, z): identity

    ItemState() = default;
    ItemState(int32_t itemID, std::string itemType)
        : equipItemType(std::move(itemType)), equipItemID(itemID) {}

    const engine::Color& Color1() const { return color1; }
    void SetColor1(const engine::Color& color) { color1 = color; }
    const engine::Color& Color2() const { return color2; }
    void SetColor2(const engine::Color& color) { color2 = color; }

    bool operator==(const ItemState&) const = default;
};
