/*
 * Reads framebuffer pixels into top-down images and manages an off-screen target built from GL
 * framebuffers. Drawing goes into drawFbo_, while reads and copies to the window come from
 * resolveFbo_; without multisampling both are the same framebuffer. With it, the drawn samples
 * reach the colour texture only through Resolve, which BlitToWindow and the member ReadPixels
 * therefore call first. The calls need the GL context to be current, the destructor included.
 */
#include "engine/render/render_target.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace engine {

// GL hands rows bottom-up, so they are copied in reverse into the image. An empty size gives an
// empty Image without touching GL, and any channel count other than 4 gives RGB.
Image ReadPixels(int x, int y, int width, int height, int channels) {
    if (width <= 0 || height <= 0) return Image{};
    // GLES only promises RGBA / unsigned byte for reads, so read that and
    // drop alpha here when RGB is asked for.
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    // The buffer has no padding between rows. An alignment of 8, for instance, would pad a 3-pixel
    // row from 12 to 16 bytes and write past its end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    Image image(width, height, channels == 4 ? 4 : 3);
    for (int row = 0; row < height; ++row) {
        // With height 3, image row 0 takes GL row 2 and row 2 takes GL row 0.
        const std::uint8_t* src = rgba.data() + std::size_t(height - 1 - row) * width * 4;
        std::uint8_t* dst = image.Pixel(0, row);
        if (image.channels == 4) {
            std::memcpy(dst, src, std::size_t(width) * 4);
        } else {
            for (int i = 0; i < width; ++i) {
                dst[i * 3 + 0] = src[i * 4 + 0];
                dst[i * 3 + 1] = src[i * 4 + 1];
                dst[i * 3 + 2] = src[i * 4 + 2];
            }
        }
    }
    return image;
}

// Each GL name is stored in the target as soon as it is made, so the error return for an
// incomplete framebuffer frees them through the destructor. The framebuffer binding is restored on
// both outcomes.
Result<std::unique_ptr<RenderTarget>> RenderTarget::Create(int width, int height, int samples) {
    if (width <= 0 || height <= 0)
        return Error{fmt::format("render target size {}x{} is empty", width, height)};
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // With a driver limit of 4, a request for 8 becomes 4; requests of 1 or less become 0, which
    // selects the single-framebuffer path below.
    samples = samples > 1 ? std::min(samples, int(maxSamples)) : 0;

    std::unique_ptr<RenderTarget> target(new RenderTarget());
    target->width_ = width;
    target->height_ = height;
    target->samples_ = samples;

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    target->colorTexture_ = tex;

    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    target->resolveFbo_ = fbo;

    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    target->depth_ = depth;

    // The depth buffer belongs to whichever framebuffer is drawn into, and its sample count must
    // match the colour attachment's or the framebuffer is incomplete.
    if (samples == 0) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        target->drawFbo_ = fbo;
    } else {
        // This acts on the depth renderbuffer still bound from above, so it has to run before the
        // colour renderbuffer is bound in its place.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        GLuint color = 0;
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        target->msaaColor_ = color;
        GLuint msaaFbo = 0;
        glGenFramebuffers(1, &msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        target->drawFbo_ = msaaFbo;
    }

    // The check covers the framebuffer still bound, which is drawFbo_, so it must come before the
    // previous binding returns.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        return Error{fmt::format("render target {}x{} ({} samples) is incomplete: 0x{:x}", width, height,
                                 samples, status)};
    }
    target->texture_ = Texture::Wrap(tex, width, height);
    return target;
}

RenderTarget::~RenderTarget() {
    GLuint fbos[2] = {drawFbo_, resolveFbo_};
    // Without multisampling both fields hold one name, so it is passed once; likewise the colour
    // renderbuffer is passed only when it was made.
    glDeleteFramebuffers(drawFbo_ == resolveFbo_ ? 1 : 2, fbos);
    GLuint rbs[2] = {depth_, msaaColor_};
    glDeleteRenderbuffers(msaaColor_ ? 2 : 1, rbs);
    GLuint tex = colorTexture_;
    glDeleteTextures(1, &tex);
}

void RenderTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glViewport(0, 0, width_, height_);
}

void RenderTarget::BindDefault(int viewportWidth, int viewportHeight) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewportWidth, viewportHeight);
}

// Copies colour only, between equal rectangles, so nothing is scaled and depth stays behind. Until
// this runs after drawing, the texture of a multisampled target lacks the new picture.
void RenderTarget::Resolve() const {
    if (drawFbo_ == resolveFbo_) return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

void RenderTarget::BlitToWindow() const {
    Resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindDefault(width_, height_);
}

void RenderTarget::Discard() const {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_STENCIL_ATTACHMENT};
    // A multisampled colour buffer can go because the picture lives on in the resolve texture.
    // Without multisampling attachment 0 is that texture, so the list starts one entry later and
    // only depth and stencil are dropped.
    if (drawFbo_ != resolveFbo_) {
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    } else {
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, attachments + 1);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

Image RenderTarget::ReadPixels(int x, int y, int width, int height, int channels) const {
    Resolve();
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    // The qualifier selects the free function; the unqualified name would find this member and
    // recurse.
    Image image = engine::ReadPixels(x, y, width, height, channels);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return image;
}

}  // namespace engine
