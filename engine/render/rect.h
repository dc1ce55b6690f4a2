// RectF: an axis-aligned rectangle in pixels, origin top-left, y down (the
// space the UI lays out in and SpriteBatch draws in).
#pragma once

#include <algorithm>

namespace engine {

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }

    // The overlap of two rects; empty (w or h 0) when they do not meet.
    RectF Intersect(const RectF& o) const {
        const float l = std::max(x, o.x), t = std::max(y, o.y);
        const float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
    bool operator==(const RectF&) const = default;
};

}  // namespace engine
