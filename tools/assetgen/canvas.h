// Canvas: a float RGBA picture that generated sprites are painted into with
// signed-distance shapes, so every edge is anti-aliased analytically.
#pragma once

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/media/image.h"
#include "engine/render/color.h"

namespace assetgen {

using engine::Color;

struct Vec2 {
    float x = 0, y = 0;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float k) const { return {x * k, y * k}; }
};
inline float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}

// Signed distances, negative inside.
float SdCircle(Vec2 p, Vec2 centre, float radius);
float SdRoundedBox(Vec2 p, Vec2 centre, Vec2 halfSize, float radius);
float SdSegment(Vec2 p, Vec2 a, Vec2 b, float thickness);  // a capsule
float SdRing(Vec2 p, Vec2 centre, float radius, float thickness);
// Ring arc from angle `from` to `to` (radians, counter-clockwise from +x, y down).
float SdArc(Vec2 p, Vec2 centre, float radius, float thickness, float from, float to);
float SdPolygon(Vec2 p, std::initializer_list<Vec2> points);  // any simple polygon
inline float Union(float a, float b) {
    return std::min(a, b);
}
inline float Subtract(float a, float b) {
    return std::max(a, -b);
}
inline float Intersect(float a, float b) {
    return std::max(a, b);
}

Color Mix(Color a, Color b, float t);
Color Hex(const char* html);  // asserts on a typo: colours here are constants

using Sdf = std::function<float(Vec2)>;    // distance in pixels at a pixel centre
using Paint = std::function<Color(Vec2)>;  // colour at a pixel

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Paints the shape over what is there; `softness` widens the edge (shadows).
    void Fill(const Sdf& shape, const Paint& paint, float softness = 0);
    void Fill(const Sdf& shape, Color color, float softness = 0) {
        Fill(
            shape, [color](Vec2) { return color; }, softness);
    }
    // A soft drop shadow of a shape: the shape's SDF blurred by `blur` pixels.
    void Shadow(const Sdf& shape, Vec2 offset, float blur, float opacity);

    // 8-bit RGBA; clear pixels take the colour of their nearest painted
    // neighbourhood so linear filtering never pulls in black fringes.
    engine::Image ToImage() const;

private:
    void Over(int x, int y, Color c, float coverage);
    int width_, height_;
    std::vector<float> rgba_;  // straight alpha
};

}  // namespace assetgen
