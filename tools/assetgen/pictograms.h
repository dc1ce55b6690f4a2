// Pictograms: the small line-art symbols of buttons and category tabs, as
// signed-distance shapes in a unit box (-1..1, y down).
#pragma once

#include <string_view>

#include "canvas.h"

namespace assetgen {

// Distance (unit box) to the named pictogram; nullptr for an unknown name.
using UnitSdf = float (*)(Vec2);
UnitSdf FindPictogram(std::string_view name);

// Paints a pictogram centred at `centre`, `size` pixels across.
void DrawPictogram(Canvas& canvas, UnitSdf shape, Vec2 centre, float size, Color color);

}  // namespace assetgen
