// DrawList: 2D quads built on the CPU, ready for SpriteBatch to submit.
//
// Coordinates are pixels of the target, origin top-left, y down. Quads that
// share a texture and clip rect and follow each other merge into one command,
// so the number of commands is the number of draw calls a submit makes.
// Building needs no GL context (benchmarks and tests build lists headless).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/color.h"
#include "engine/render/rect.h"
#include "engine/render/sprite.h"

namespace engine {

struct SpriteVertex {
    float x, y;
    float u, v;
    std::uint8_t rgba[4];  // straight alpha
};

// A textured quad with no colour of its own (glyphs, image pieces).
struct TexturedQuad {
    const Texture* texture = nullptr;
    RectF rect;
    RectF uv;
};

struct DrawCmd {
    const Texture* texture = nullptr;  // nullptr: plain colour (a white texel)
    std::optional<RectF> clip;         // pixels, y down
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

class DrawList {
public:
    void Clear();

    // Clip rects nest: each push intersects with the one below it.
    void PushClip(const RectF& rect);
    void PopClip();

    void AddQuad(const Texture* texture, const RectF& rect, const RectF& uv, const Color& color);
    void AddRect(const RectF& rect, const Color& color) { AddQuad(nullptr, rect, {0, 0, 1, 1}, color); }
    // The sprite stretched into `rect`.
    void AddSprite(const Sprite& sprite, const RectF& rect, const Color& color = Color::White());
    // Corners keep their size (border * borderScale), edges and centre stretch.
    // Borders wider than the rect shrink evenly so the corners meet.
    void AddNineSliced(const Sprite& sprite, const RectF& rect, const Color& color = Color::White(),
                       float borderScale = 1.0f);
    // A filled rounded rect, corners of `radius` pixels, anti-aliased.
    void AddRoundedRect(const RectF& rect, float radius, const Color& color);
    // Pre-positioned quads (laid-out text) moved by (dx, dy).
    void AddQuads(std::span<const TexturedQuad> quads, float dx, float dy, const Color& color);

    const std::vector<SpriteVertex>& vertices() const { return vertices_; }
    const std::vector<DrawCmd>& commands() const { return commands_; }
    std::size_t quadCount() const { return vertices_.size() / 4; }

private:
    std::vector<SpriteVertex> vertices_;
    std::vector<DrawCmd> commands_;
    std::vector<RectF> clipStack_;
};

// A white anti-aliased disc in a small texture, nine-sliced for rounded rects
// (its border is its radius). Created on first use; CPU-only until drawn.
const Sprite& RoundedCornerSprite();

}  // namespace engine
