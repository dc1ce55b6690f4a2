// RenderTarget: an off-screen framebuffer (RGBA8 colour, 24-bit depth with
// stencil), optionally multisampled with a resolve framebuffer whose colour
// texture can be drawn or read back. Also the frame read-back helper.
#pragma once

#include <memory>

#include "engine/core/result.h"
#include "engine/media/image.h"
#include "engine/render/texture.h"

namespace engine {

// Reads a rectangle of the framebuffer bound for reading (the default one
// unless a target is bound), origin bottom-left as GL counts; the answer has
// rows top-down like every engine::Image. `channels` 3 or 4.
Image ReadPixels(int x, int y, int width, int height, int channels = 3);

class RenderTarget {
public:
    // `samples` 0 or 1: no multisampling. Clamped to what the driver offers.
    static Result<std::unique_ptr<RenderTarget>> Create(int width, int height, int samples = 0);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Binds for drawing and sets the viewport to the whole target.
    void Bind() const;
    // Binds the window's framebuffer again with the given viewport.
    static void BindDefault(int viewportWidth, int viewportHeight);

    // Copies the multisampled image into the resolve texture (no-op without MSAA).
    void Resolve() const;
    // Resolves and copies the whole picture onto the window's framebuffer,
    // which is left bound with a viewport of the target's size.
    void BlitToWindow() const;
    // Lets the driver drop the multisampled colour and the depth (their
    // contents are not needed after the resolve).
    void Discard() const;
    // Resolves and reads, origin bottom-left; rows top-down in the answer.
    Image ReadPixels(int x, int y, int width, int height, int channels = 3) const;
    Image ReadAll(int channels = 3) const { return ReadPixels(0, 0, width_, height_, channels); }

    // The resolved colour as a texture (GL rows: v = 0 is the bottom row).
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }

private:
    RenderTarget() = default;
    int width_ = 0, height_ = 0, samples_ = 0;
    unsigned drawFbo_ = 0;     // what Bind() draws into
    unsigned resolveFbo_ = 0;  // == drawFbo_ without MSAA
    unsigned colorTexture_ = 0;
    unsigned msaaColor_ = 0;  // renderbuffer, MSAA only
    unsigned depth_ = 0;      // renderbuffer
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
