// Sprite: a rectangle of a texture, usually one entry of a SpriteAtlas.
#pragma once

#include <memory>
#include <string>

#include "engine/render/rect.h"
#include "engine/render/texture.h"

namespace engine {

// Nine-slice insets in pixels, in the atlas file's order: left, bottom, right, top.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    RectF uv{0, 0, 1, 1};  // v = 0 is the top row of the texture image
    float width = 0;       // pixel size in the texture
    float height = 0;
    SpriteBorder border;

    bool HasBorder() const { return !border.empty(); }
    // A sprite covering the whole texture.
    static Sprite FromTexture(std::shared_ptr<Texture> texture, std::string name = {});
};

}  // namespace engine
