// Texture: an RGB or RGBA image on the GPU, linear filtering, edges clamped;
// on meshes a mip chain with trilinear and anisotropic filtering.
//
// GL objects exist only while a context does, but assets load on worker
// threads and in tests without one. So a Texture holds its Image until the
// first Bind (on the render thread, context current) uploads it. Textures
// that keep changing on the CPU (glyph pages) keep their pixels and mark the
// changed rows; the next Bind uploads just those rows.
//
// A window made anew (tests do this) brings a new context; textures from the
// old one re-upload from kept pixels, see OnNewContext.
//
// Alpha is straight (not premultiplied); the sprite shader premultiplies.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/media/image.h"
#include "engine/resources/resources.h"

namespace engine {

enum class KeepPixels { No, Yes };

// How texture coordinates outside [0, 1] sample: the edge texels (the
// default: pictures, atlases, render targets) or the picture tiled.
enum class TextureWrap { Clamp, Repeat, MirroredRepeat };

class Texture : public Asset {
public:
    static std::shared_ptr<Texture> FromImage(Image image, KeepPixels keep = KeepPixels::No);
    // Wraps a texture owned elsewhere (a render target's colour); not deleted here.
    static std::shared_ptr<Texture> Wrap(unsigned glTexture, int width, int height);
    // Loads a PNG; logs and answers nullptr when it cannot be decoded.
    static std::shared_ptr<Texture> Load(const std::filesystem::path& file);
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // The CPU pixels: until uploaded, or always with KeepPixels::Yes.
    const Image* image() const { return image_.empty() ? nullptr : &image_; }

    // The wrap along u and v; set before the first Bind (a floor tiled across
    // a room repeats its boards).
    void SetWrap(TextureWrap u, TextureWrap v) {
        wrapU_ = u;
        wrapV_ = v;
    }
    TextureWrap wrapU() const { return wrapU_; }
    TextureWrap wrapV() const { return wrapV_; }

    // Edits the kept pixels; rows [firstRow, firstRow + rowCount) are uploaded
    // again on the next Bind.
    Image& Modify(int firstRow, int rowCount);

    // Uploads if needed and binds to texture unit `unit`. Needs a current context.
    void Bind(int unit = 0) const;
    // The GL name, uploading first; 0 when the image is empty.
    unsigned handle() const;
    // The GL name with a mip chain (trilinear minification), made once per
    // upload: for textures drawn on meshes, seen small and at an angle.
    // `anisotropic` adds anisotropic filtering (see Anisotropy()) for
    // textures with fine patterns; leaves it off for smooth ones.
    unsigned MipmappedHandle(bool anisotropic = true) const;
    // The anisotropic filtering MipmappedHandle sets (1 where the GL has none).
    // Needs a current context.
    static float Anisotropy();

    // Called by Window when it makes a new context: GL names of the old one
    // are dead. Textures that kept their pixels upload again on next use.
    static void OnNewContext();
    // Counts the contexts made so far; other GL objects (meshes) use it to
    // tell that their names belong to a dead context.
    static unsigned ContextGeneration();

private:
    Texture() = default;
    void Upload() const;

    mutable Image image_;
    bool EnsureUploaded() const;

    mutable unsigned id_ = 0;
    mutable unsigned generation_ = 0;  // context generation id_ belongs to
    int width_ = 0;
    int height_ = 0;
    bool keep_ = false;
    bool owned_ = true;
    TextureWrap wrapU_ = TextureWrap::Clamp;
    TextureWrap wrapV_ = TextureWrap::Clamp;
    mutable bool mipmapped_ = false;      // the uploaded level 0 has its chain
    mutable float anisotropySet_ = 1.0f;  // the filtering the GL texture has now
    mutable int dirtyFirst_ = 0;          // rows still to upload: [dirtyFirst_, dirtyEnd_)
    mutable int dirtyEnd_ = 0;
};

}  // namespace engine
