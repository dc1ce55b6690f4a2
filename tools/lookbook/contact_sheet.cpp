/*
 * Each picture is reduced to an RGB cell of one fixed size as it is added, so Compose only has to
 * place finished cells in the order they were added, left to right, then down.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace lookbook {

void ContactSheet::Add(const engine::Image& picture) {
    engine::Image cell(cellW_, cellH_, 3);
    const int fx = std::max(1, picture.width / cellW_), fy = std::max(1, picture.height / cellH_);
    // Averaging needs the same whole factor on both axes: a 540x960 picture in 270x480 cells gives
    // 2, so four pixels make one; any other size is copied 1:1 from pixel (0, 0).
    const int factor = (picture.width == cellW_ * fx && picture.height == cellH_ * fy && fx == fy) ? fx : 1;
    for (int y = 0; y < cellH_; ++y)
        for (int x = 0; x < cellW_; ++x) {
            int sum[3] = {0, 0, 0}, n = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const int sx = x * factor + dx, sy = y * factor + dy;
                    if (sx >= picture.width || sy >= picture.height) continue;
                    const std::uint8_t* p = picture.Pixel(sx, sy);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++n;
                }
            std::uint8_t* q = cell.Pixel(x, y);
            // n is 0 past the picture's edge; the flat 40 fills the padding and avoids dividing by
            // zero.
            for (int c = 0; c < 3; ++c) q[c] = n ? std::uint8_t(sum[c] / n) : 40;
        }
    cells_.push_back(std::move(cell));
}

void ContactSheet::AddBlank() {
    engine::Image cell(cellW_, cellH_, 3);
    std::fill(cell.pixels.begin(), cell.pixels.end(), std::uint8_t(48));
    cells_.push_back(std::move(cell));
}

engine::Image ContactSheet::Compose() const {
    constexpr int kGutter = 4;
    // Fewer cells than columns narrow the sheet; the floor of 1 keeps the division below valid
    // with no cells.
    const int columns = std::max(1, std::min(columns_, int(cells_.size())));
    const int rows = (int(cells_.size()) + columns - 1) / columns;
    engine::Image sheet(columns * (cellW_ + kGutter) + kGutter,
                        std::max(1, rows) * (cellH_ + kGutter) + kGutter, 3);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), std::uint8_t(48));
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const int x0 = kGutter + int(i % columns) * (cellW_ + kGutter);
        const int y0 = kGutter + int(i / columns) * (cellH_ + kGutter);
        for (int y = 0; y < cellH_; ++y)
            std::memcpy(sheet.Pixel(x0, y0 + y), cells_[i].Pixel(0, y), std::size_t(cellW_) * 3);
    }
    return sheet;
}

}  // namespace lookbook
