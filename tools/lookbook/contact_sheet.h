// ContactSheet: pictures of equal size laid out in rows on one image.
#pragma once

#include <vector>

#include "engine/media/image.h"

namespace lookbook {

class ContactSheet {
public:
    ContactSheet(int cellWidth, int cellHeight, int columns)
        : cellW_(cellWidth), cellH_(cellHeight), columns_(columns) {}

    // Adds a picture, scaled (box filter) to the cell size when it is a whole
    // multiple of it, cropped or padded otherwise.
    void Add(const engine::Image& picture);
    // An empty cell in the gutter's colour, to start the next picture on a new row.
    void AddBlank();
    // The sheet: RGB, a 4 px gutter between cells.
    engine::Image Compose() const;
    int count() const { return int(cells_.size()); }

private:
    int cellW_, cellH_, columns_;
    std::vector<engine::Image> cells_;
};

}  // namespace lookbook
