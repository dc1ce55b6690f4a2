// The save slots: three a page over 33 pages, numbered 0 to 98 in page order
// (slot k of page p is slot 3 * p + k).
#pragma once

#include <cstdint>

namespace save_slots {

inline constexpr std::int32_t kPageCount = 33;
inline constexpr std::int32_t kSlotsPerPage = 3;
inline constexpr std::int32_t kSlotCount = kPageCount * kSlotsPerPage;

// The slot number of slot `slotOnPage` (0, 1 or 2) of page `page`.
constexpr std::int32_t SlotNumber(std::int32_t page, std::int32_t slotOnPage) {
    return kSlotsPerPage * page + slotOnPage;
}

}  // namespace save_slots
