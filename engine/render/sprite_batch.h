// SpriteBatch: draws DrawLists with one shader, vertex colour * texture.
//
// Blending: textures and colours carry straight alpha; the fragment shader
// premultiplies and the blend is (ONE, ONE_MINUS_SRC_ALPHA), which keeps the
// destination alpha right when the UI is drawn into an RGBA capture target.
// Each DrawCmd is one draw call; its clip rect becomes a scissor box.
//
// Immediate use: Begin(viewport) ... Draw*() ... End(), which fills and then
// submits the batch's own list. A list built elsewhere goes through Submit.
#pragma once

#include <memory>

#include "engine/core/result.h"
#include "engine/render/draw_list.h"
#include "engine/render/shader.h"

namespace engine {

struct SpriteBatchStats {
    int drawCalls = 0;
    int quads = 0;
};

class SpriteBatch {
public:
    // Needs a current GL context.
    static Result<std::unique_ptr<SpriteBatch>> Create();
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Pixels of the bound framebuffer's viewport, origin top-left, y down.
    void Begin(int viewportWidth, int viewportHeight);
    void End();

    void DrawSprite(const Sprite& sprite, const RectF& rect, const Color& color = Color::White()) {
        list_.AddSprite(sprite, rect, color);
    }
    void DrawNineSliced(const Sprite& sprite, const RectF& rect, const Color& color = Color::White(),
                        float borderScale = 1.0f) {
        list_.AddNineSliced(sprite, rect, color, borderScale);
    }
    void DrawRect(const RectF& rect, const Color& color) { list_.AddRect(rect, color); }
    void DrawRoundedRect(const RectF& rect, float radius, const Color& color) {
        list_.AddRoundedRect(rect, radius, color);
    }
    void DrawQuads(std::span<const TexturedQuad> quads, float dx, float dy, const Color& color) {
        list_.AddQuads(quads, dx, dy, color);
    }
    void PushClip(const RectF& rect) { list_.PushClip(rect); }
    void PopClip() { list_.PopClip(); }
    DrawList& list() { return list_; }

    // Draws a finished list now, in a viewport of the given size.
    void Submit(const DrawList& list, int viewportWidth, int viewportHeight);

    // Counters since the last ResetStats (benchmarks and tests read them).
    const SpriteBatchStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

private:
    SpriteBatch() = default;
    void EnsureCapacity(std::size_t quads);

    Shader shader_;
    int projectionLocation_ = -1;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
    std::size_t quadCapacity_ = 0;
    std::shared_ptr<Texture> white_;
    DrawList list_;
    int viewportWidth_ = 0, viewportHeight_ = 0;
    SpriteBatchStats stats_;
};

}  // namespace engine
