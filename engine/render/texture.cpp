/*
 * Keeps an image in CPU memory until a GL name is needed, then uploads it and usually drops the
 * pixels. Bind, handle and MipmappedHandle all go through EnsureUploaded, which calls Upload for a
 * first upload, for changed rows, or when the name dates from an earlier GL context. A global
 * generation number, raised by OnNewContext, tells live names from dead ones. These three calls
 * change GL state and need a current context; FromImage and Load do not.
 */
#include "engine/render/texture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/media/png.h"

namespace engine {
namespace {
// Starts at 1 so that the 0 in askedFor counts as not asked yet.
unsigned g_contextGeneration = 1;

GLint GlWrap(TextureWrap wrap) {
    switch (wrap) {
        case TextureWrap::Repeat:
            return GL_REPEAT;
        case TextureWrap::MirroredRepeat:
            return GL_MIRRORED_REPEAT;
        case TextureWrap::Clamp:
            break;
    }
    return GL_CLAMP_TO_EDGE;
}
// The anisotropy for mesh textures: up to 8 where the context has the
// extension (asked of each new context), 1 (none) where it does not.
float MaxAnisotropy() {
    static unsigned askedFor = 0;
    static float anisotropy = 1.0f;
    // The answer is kept per context, because a new one may come from another driver. The value is
    // reset first, so a context without the extension does not inherit the old limit.
    if (askedFor != g_contextGeneration) {
        askedFor = g_contextGeneration;
        anisotropy = 1.0f;
        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            GLfloat most = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
            anisotropy = std::clamp(most, 1.0f, 8.0f);
        }
    }
    return anisotropy;
}
}  // namespace

float Texture::Anisotropy() {
    return MaxAnisotropy();
}

void Texture::OnNewContext() {
    ++g_contextGeneration;
}

unsigned Texture::ContextGeneration() {
    return g_contextGeneration;
}

std::shared_ptr<Texture> Texture::FromImage(Image image, KeepPixels keep) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->width_ = image.width;
    texture->height_ = image.height;
    texture->keep_ = keep == KeepPixels::Yes;
    // All rows count as changed until the first upload.
    texture->dirtyEnd_ = image.height;
    texture->image_ = std::move(image);
    return texture;
}

std::shared_ptr<Texture> Texture::Wrap(unsigned glTexture, int width, int height) {
    std::shared_ptr<Texture> texture(new Texture());
    texture->id_ = glTexture;
    texture->width_ = width;
    texture->height_ = height;
    // Upload and the destructor both leave a texture alone that is not owned.
    texture->owned_ = false;
    return texture;
}

std::shared_ptr<Texture> Texture::Load(const std::filesystem::path& file) {
    auto image = LoadPngFile(file, 4);
    if (!image) {
        Log::Error(fmt::format("Texture not loaded: {}", image.error()));
        return nullptr;
    }
    return FromImage(std::move(*image));
}

Texture::~Texture() {
    // Textures can outlive the context at shutdown; GL calls without one are
    // not allowed, and the context took its objects with it anyway.
    if (id_ && owned_ && generation_ == g_contextGeneration && SDL_GL_GetCurrentContext()) {
        GLuint id = id_;
        glDeleteTextures(1, &id);
    }
}

// Widens the range of changed rows to one span that covers old and new: rows 10 to 20 and then 30
// to 35 become 10 to 35, the gap included. Rows outside the image are cut off.
Image& Texture::Modify(int firstRow, int rowCount) {
    assert(keep_ && "Texture::Modify needs a texture made with KeepPixels::Yes");
    const int end = std::min(height_, firstRow + rowCount);
    if (dirtyEnd_ <= dirtyFirst_) {
        dirtyFirst_ = std::max(0, firstRow);
        dirtyEnd_ = end;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, std::max(0, firstRow));
        dirtyEnd_ = std::max(dirtyEnd_, end);
    }
    return image_;
}

void Texture::Upload() const {
    if (!owned_) return;
    if (image_.empty()) return;
    const GLenum format = image_.channels == 3 ? GL_RGB : GL_RGBA;
    // Rows are packed without padding. With GL's default alignment of 4, an RGB row of 5 pixels,
    // 15 bytes long, would be read as 16 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!id_) {
        GLuint id = 0;
        glGenTextures(1, &id);
        id_ = id;
        generation_ = g_contextGeneration;
        glBindTexture(GL_TEXTURE_2D, id_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(wrapU_));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(wrapV_));
        // Rows go up top-down as stored, so v = 0 is the image's top row.
        glTexImage2D(GL_TEXTURE_2D, 0, image_.channels == 3 ? GL_RGB8 : GL_RGBA8, width_, height_, 0, format,
                     GL_UNSIGNED_BYTE, image_.pixels.data());
    } else if (dirtyEnd_ > dirtyFirst_) {
        glBindTexture(GL_TEXTURE_2D, id_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyFirst_, width_, dirtyEnd_ - dirtyFirst_, format,
                        GL_UNSIGNED_BYTE, image_.Pixel(0, dirtyFirst_));
    }
    dirtyFirst_ = dirtyEnd_ = 0;
    // The smaller levels still show the old pixels, so MipmappedHandle must build them again.
    mipmapped_ = false;
    if (!keep_) image_ = Image{};
}

bool Texture::EnsureUploaded() const {
    if (owned_ && id_ && generation_ != g_contextGeneration) {
        // The name belonged to a context that is gone; never delete it here.
        id_ = 0;
        if (image_.empty()) {
            Log::Error(fmt::format("Texture \"{}\" outlived its GL context and kept no pixels", path()));
            return false;
        }
        dirtyFirst_ = 0;
        dirtyEnd_ = height_;
    }
    if (!id_ || dirtyEnd_ > dirtyFirst_) Upload();
    return id_ != 0;
}

void Texture::Bind(int unit) const {
    // The unit is chosen before EnsureUploaded, because an upload binds the texture too and would
    // otherwise replace the binding of whichever unit was active.
    glActiveTexture(GL_TEXTURE0 + unit);
    EnsureUploaded();
    glBindTexture(GL_TEXTURE_2D, id_);
}

unsigned Texture::handle() const {
    EnsureUploaded();
    return id_;
}

unsigned Texture::MipmappedHandle(bool anisotropic) const {
    if (!EnsureUploaded()) return 0;
    if (!owned_) return id_;
    if (!mipmapped_) {
        glBindTexture(GL_TEXTURE_2D, id_);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // A freshly made GL texture has anisotropy 1. Resetting the record makes the comparison
        // below set it again after a new context.
        anisotropySet_ = 1.0f;
        mipmapped_ = true;
    }
    // Cloth seen at a slant (a skirt's side, a sleeve) squeezes fine
    // patterns along one axis only: anisotropic filtering keeps them from
    // beating into moire without blurring the other axis.
    const float wanted = anisotropic ? MaxAnisotropy() : 1.0f;
    // GL is called only when the wanted value changes, so a context without the extension, where
    // it stays 1, is never given the parameter.
    if (wanted != anisotropySet_) {
        glBindTexture(GL_TEXTURE_2D, id_);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, wanted);
        anisotropySet_ = wanted;
    }
    return id_;
}

}  // namespace engine
