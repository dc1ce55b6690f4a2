/*
 * Turns rects, sprites, nine-slices and laid-out quads into one vertex array and a list of
 * commands that address it by quad. Each Add method ends up in AddQuad, which drops what cannot
 * show and then extends the last command or opens a new one. A command records the clip in force
 * when its quad was added, so PushClip must come before the quads it bounds and PopClip after
 * them.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

// Vector clear keeps the capacity, so refilling the list need not allocate again. Clips left open
// are dropped too.
void DrawList::Clear() {
    vertices_.clear();
    commands_.clear();
    clipStack_.clear();
}

void DrawList::PushClip(const RectF& rect) {
    // The stack holds rects already intersected, so the top alone is the effective clip and a pop
    // restores the outer one.
    clipStack_.push_back(clipStack_.empty() ? rect : clipStack_.back().Intersect(rect));
}

void DrawList::PopClip() {
    assert(!clipStack_.empty() && "DrawList::PopClip without a matching PushClip");
    // The assert is gone in NDEBUG builds; this test then keeps pop_back off an empty vector,
    // which is undefined behaviour.
    if (!clipStack_.empty()) clipStack_.pop_back();
}

void DrawList::AddQuad(const Texture* texture, const RectF& rect, const RectF& uv, const Color& color) {
    if (rect.empty() || color.a <= 0) return;
    std::optional<RectF> clip;
    if (!clipStack_.empty()) {
        clip = clipStack_.back();
        // The clip only rejects here. A quad partly inside is stored whole, and the cutting is
        // left to the clip carried by its command.
        if (clip->empty() || rect.Intersect(*clip).empty()) return;  // fully clipped: no work for the GPU
    }

    // Only the last command is compared, which keeps the paint order: textures A, B, A give three
    // commands, not two.
    if (commands_.empty() || commands_.back().texture != texture || commands_.back().clip != clip) {
        // Taken before the vertices are pushed, so quadCount() is this quad's own index: with 12
        // vertices stored it starts at quad 3.
        commands_.push_back({texture, clip, std::uint32_t(quadCount()), 0});
    }
    ++commands_.back().quadCount;

    const std::uint8_t rgba[4] = {Color::ToByte(color.r), Color::ToByte(color.g), Color::ToByte(color.b),
                                  Color::ToByte(color.a)};
    const float x0 = rect.x, y0 = rect.y, x1 = rect.right(), y1 = rect.bottom();
    const float u0 = uv.x, v0 = uv.y, u1 = uv.right(), v1 = uv.bottom();
    // Order: top-left, top-right, bottom-right, bottom-left (indices 0 1 2, 2 3 0).
    vertices_.push_back({x0, y0, u0, v0, {rgba[0], rgba[1], rgba[2], rgba[3]}});
    vertices_.push_back({x1, y0, u1, v0, {rgba[0], rgba[1], rgba[2], rgba[3]}});
    vertices_.push_back({x1, y1, u1, v1, {rgba[0], rgba[1], rgba[2], rgba[3]}});
    vertices_.push_back({x0, y1, u0, v1, {rgba[0], rgba[1], rgba[2], rgba[3]}});
}

void DrawList::AddSprite(const Sprite& sprite, const RectF& rect, const Color& color) {
    AddQuad(sprite.texture.get(), rect, sprite.uv, color);
}

void DrawList::AddNineSliced(const Sprite& sprite, const RectF& rect, const Color& color, float borderScale) {
    if (!sprite.HasBorder() || sprite.width <= 0 || sprite.height <= 0) {
        AddSprite(sprite, rect, color);
        return;
    }
    const SpriteBorder& b = sprite.border;
    float left = b.left * borderScale, right = b.right * borderScale;
    float top = b.top * borderScale, bottom = b.bottom * borderScale;
    // Borders of 32 + 32 in a rect 40 wide give k = 0.625, so each becomes 20 and the middle
    // column has no width left.
    if (left + right > rect.w && left + right > 0) {
        const float k = rect.w / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > rect.h && top + bottom > 0) {
        const float k = rect.h / (top + bottom);
        top *= k;
        bottom *= k;
    }

    const float xs[4] = {rect.x, rect.x + left, rect.right() - right, rect.right()};
    const float ys[4] = {rect.y, rect.y + top, rect.bottom() - bottom, rect.bottom()};
    const RectF& uv = sprite.uv;
    // UV per sprite pixel. Borders are measured here without borderScale, so scaling changes their
    // size on the target but not the texels they show.
    const float du = uv.w / sprite.width, dv = uv.h / sprite.height;
    const float us[4] = {uv.x, uv.x + b.left * du, uv.right() - b.right * du, uv.right()};
    const float vs[4] = {uv.y, uv.y + b.top * dv, uv.bottom() - b.bottom * dv, uv.bottom()};

    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const RectF cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            // A zero border or a middle squeezed to nothing leaves cells without area.
            if (cell.empty()) continue;
            AddQuad(sprite.texture.get(), cell,
                    {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]}, color);
        }
    }
}

void DrawList::AddRoundedRect(const RectF& rect, float radius, const Color& color) {
    if (radius <= 0.5f) {
        AddRect(rect, color);
        return;
    }
    const Sprite& corner = RoundedCornerSprite();
    // The scale turns the sprite's 32 px border into `radius` pixels: radius 8 gives 0.25, and 32
    // * 0.25 = 8. Radii too large for the rect are shrunk by AddNineSliced.
    AddNineSliced(corner, rect, color, radius / corner.border.left);
}

void DrawList::AddQuads(std::span<const TexturedQuad> quads, float dx, float dy, const Color& color) {
    for (const TexturedQuad& q : quads) {
        AddQuad(q.texture, {q.rect.x + dx, q.rect.y + dy, q.rect.w, q.rect.h}, q.uv, color);
    }
}

const Sprite& RoundedCornerSprite() {
    static const Sprite sprite = [] {
        // 64 px disc of radius 31 with a 1 px clear margin, so linear filtering
        // at the edge never picks up a neighbour.
        constexpr int kSize = 64;
        constexpr float kRadius = 31.0f;
        Image image(kSize, kSize, 4);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
                // Distance from the disc's centre to the pixel's centre gives a ramp one pixel
                // wide: 30.5 is full, 31 is half (alpha 128) and 31.5 is clear.
                const float coverage = std::clamp(kRadius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                std::uint8_t* p = image.Pixel(x, y);
                p[0] = p[1] = p[2] = 255;  // white even where clear: no dark fringe when filtered
                p[3] = std::uint8_t(coverage * 255.0f + 0.5f);
            }
        }
        Sprite s =
            Sprite::FromTexture(Texture::FromImage(std::move(image), KeepPixels::Yes), "RoundedCorner");
        // Half of the 64 px on each side, so the corner cells cover the whole texture. The middle
        // row and column have zero UV size and stretch the line through the disc's centre.
        s.border = {32, 32, 32, 32};
        return s;
    }();
    return sprite;
}

}  // namespace engine
