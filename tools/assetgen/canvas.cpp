/*
 * Paints shapes given as signed distances into a float RGBA buffer and converts the result to 8
 * bits. Fill and Shadow sample the shape at pixel centres, turn distance into coverage and pass it
 * to Over, which blends into rgba_. Later calls land on top, so a shadow has to be painted before
 * its shape. ToImage works on copies, so painting can go on after it.
 */
#include "canvas.h"

#include <algorithm>
#include <cassert>
#include <numbers>

#include "catalogue/html_color.h"

namespace assetgen {

float SdCircle(Vec2 p, Vec2 c, float r) {
    return Length(p - c) - r;
}

// q is the point folded into one quadrant and measured from the centre of that corner's circle.
// The radius is capped at the smaller half size, where the box becomes a capsule.
float SdRoundedBox(Vec2 p, Vec2 c, Vec2 h, float r) {
    r = std::min({r, h.x, h.y});
    const Vec2 q{std::abs(p.x - c.x) - h.x + r, std::abs(p.y - c.y) - h.y + r};
    const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float SdSegment(Vec2 p, Vec2 a, Vec2 b, float thickness) {
    const Vec2 pa = p - a, ba = b - a;
    // Position of the nearest point along the segment, 0 at a and 1 at b. The floor avoids
    // dividing by zero when both ends coincide, which leaves a dot.
    const float t = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return Length(pa - ba * t) - thickness * 0.5f;
}

float SdRing(Vec2 p, Vec2 c, float r, float thickness) {
    return std::abs(Length(p - c) - r) - thickness * 0.5f;
}

float SdArc(Vec2 p, Vec2 c, float r, float thickness, float from, float to) {
    const Vec2 d = p - c;
    float angle = std::atan2(d.y, d.x);
    const float twoPi = 2 * std::numbers::pi_v<float>;
    auto wrap = [&](float a) { return a - twoPi * std::floor(a / twoPi); };
    // Sweep in the direction of growing angle, so 180 to 90 degrees covers 270, not 90.
    const float span = wrap(to - from);
    if (wrap(angle - from) <= span) return std::abs(Length(d) - r) - thickness * 0.5f;
    const Vec2 e0 = c + Vec2{std::cos(from), std::sin(from)} * r;
    const Vec2 e1 = c + Vec2{std::cos(to), std::sin(to)} * r;
    return std::min(Length(p - e0), Length(p - e1)) - thickness * 0.5f;  // round caps
}

float SdPolygon(Vec2 p, std::initializer_list<Vec2> points) {
    const Vec2* v = points.begin();
    const int n = int(points.size());
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b2 = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b2, b2));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // An edge that crosses the point's row on one side of it flips the sign, so an odd number
        // of crossings means inside, whichever way the points wind.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Hex(const char* html) {
    auto c = ParseHtmlString(html);
    assert(c && "Hex() takes an HTML colour such as \"#RRGGBB\"");
    // In builds without asserts a bad string paints white.
    return c.value_or(Color::White());
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), rgba_(std::size_t(width) * height * 4, 0) {}

void Canvas::Over(int x, int y, Color c, float coverage) {
    const float a = c.a * coverage;
    if (a <= 0) return;
    float* d = &rgba_[(std::size_t(y) * width_ + x) * 4];
    // Straight alpha needs the blend divided by the new alpha. Half-covered red on an empty pixel
    // stays pure red with alpha 0.5; on opaque white it becomes an even mix with alpha 1.
    const float outA = a + d[3] * (1 - a);
    if (outA <= 0) return;
    d[0] = (c.r * a + d[0] * d[3] * (1 - a)) / outA;
    d[1] = (c.g * a + d[1] * d[3] * (1 - a)) / outA;
    d[2] = (c.b * a + d[2] * d[3] * (1 - a)) / outA;
    d[3] = outA;
}

void Canvas::Fill(const Sdf& shape, const Paint& paint, float softness) {
    const float edge = 1.0f + softness;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            const float d = shape(p);
            // The ramp is centred on the outline: with no softness, distance 0 gives 0.5 and -0.5
            // gives full coverage; softness 3 stretches it to 2 pixels each way.
            const float coverage = std::clamp(0.5f - d / edge, 0.0f, 1.0f);
            if (coverage > 0) Over(x, y, paint(p), coverage);
        }
    }
}

void Canvas::Shadow(const Sdf& shape, Vec2 offset, float blur, float opacity) {
    const Color shadow = Hex("#7B5CF0").WithAlpha(opacity);  // lavender-tinted, never grey
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Moving the sample back by the offset moves the shape forward. The inside gets full
            // coverage, and blur has to be above zero because it divides.
            const float d = shape(Vec2{x + 0.5f, y + 0.5f} - offset);
            // Smoothstep falloff over `blur` pixels outside the shape.
            const float t = std::clamp(1.0f - d / blur, 0.0f, 1.0f);
            const float coverage = t * t * (3 - 2 * t);
            if (coverage > 0) Over(x, y, shadow, coverage);
        }
    }
}

engine::Image Canvas::ToImage() const {
    engine::Image image(width_, height_, 4);
    // Colour bleed: spread painted colours into clear pixels a few times.
    std::vector<float> rgb(rgba_);
    for (int pass = 0; pass < 4; ++pass) {
        // Reads one buffer and writes the other: filling in place would drag colour across a whole
        // row in a single pass.
        std::vector<float> next(rgb);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = (std::size_t(y) * width_ + x) * 4;
                if (rgb[i + 3] > 0) continue;
                float sum[3] = {0, 0, 0}, weight = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
                        const std::size_t j = (std::size_t(ny) * width_ + nx) * 4;
                        if (rgb[j + 3] <= 0) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += rgb[j + k];
                        weight += 1;
                    }
                }
                if (weight > 0) {
                    for (int k = 0; k < 3; ++k) next[i + k] = sum[k] / weight;
                    next[i + 3] = 1e-6f;  // marks "has colour" for the next pass, rounds to 0 below
                }
            }
        }
        rgb.swap(next);
    }
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const bool clear = rgba_[i + 3] <= 0;
        const bool bled = rgb[i + 3] > 0;
        for (int k = 0; k < 3; ++k) {
            // Clear pixels beyond the reach of the four passes become white. Alpha below comes
            // from rgba_, so the spread colour stays invisible.
            const float v = clear ? (bled ? rgb[i + k] : 1.0f) : rgba_[i + k];
            image.pixels[i + k] = Color::ToByte(v);
        }
        image.pixels[i + 3] = Color::ToByte(rgba_[i + 3]);
    }
    return image;
}

}  // namespace assetgen
