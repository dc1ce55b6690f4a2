/*
 * Opens a font file with FreeType and serves metrics, advances and rasterised glyphs from it,
 * cached per pixel size. GetGlyph and Advance both go through Lookup, which keeps one entry per
 * size and character, and turn to the fallback fonts when this face has no glyph. The face has one
 * current size, so SetSize must run before metrics are read or a glyph is loaded.
 */
#include "engine/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"

namespace engine {
namespace {

constexpr int kMaxPixelSize = 512;

// One FreeType library for the process; faces are used on the main thread
// only, creation is guarded because the resource loader may run on a worker.
FT_Library Library() {
    // Runs once; a failed start leaves nullptr for the life of the process, and FromFile then
    // returns an error.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib)) Log::Error("FreeType cannot start");
        return lib;
    }();
    return library;
}
std::mutex& FaceMutex() {
    static std::mutex mutex;
    return mutex;
}

FT_Face Face(void* face) {
    return static_cast<FT_Face>(face);
}

}  // namespace

Result<std::shared_ptr<Font>> Font::FromFile(const std::filesystem::path& file) {
    auto bytes = ReadFileBytes(file);
    if (!bytes) return Error{fmt::format("font file {} cannot be read", file.string())};
    FT_Library library = Library();
    if (!library) return Error{"FreeType is not available"};

    std::shared_ptr<Font> font(new Font());
    // The bytes must be in place before the face is made: FreeType does not copy them and keeps
    // pointing into this buffer.
    font->data_ = std::move(*bytes);
    FT_Face face = nullptr;
    {
        std::lock_guard lock(FaceMutex());
        if (FT_Error rc =
                FT_New_Memory_Face(library, font->data_.data(), FT_Long(font->data_.size()), 0, &face)) {
            return Error{
                fmt::format("font file {} is not a font FreeType reads (error {})", file.string(), rc)};
        }
    }
    // Stored before the checks below, so that a return from them destroys the font and its
    // destructor frees the face. The lock is released by now, as the destructor takes it again.
    font->face_ = face;
    // HasGlyph and Lookup pass Unicode code points as character codes, which needs this charmap
    // selected.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || !FT_IS_SCALABLE(face)) {
        return Error{fmt::format("font file {} has no scalable Unicode face", file.string())};
    }
    font->familyName_ = face->family_name ? face->family_name : "";
    return font;
}

std::shared_ptr<Font> Font::Load(const std::filesystem::path& file) {
    auto font = FromFile(file);
    if (!font) {
        Log::Error(fmt::format("Font not loaded: {}", font.error()));
        return nullptr;
    }
    return std::move(*font);
}

Font::~Font() {
    // The face goes while data_ still exists, since members are destroyed only after this body.
    if (face_) {
        std::lock_guard lock(FaceMutex());
        FT_Done_Face(Face(face_));
    }
}

bool Font::HasGlyph(char32_t codepoint) const {
    return FT_Get_Char_Index(Face(face_), FT_ULong(codepoint)) != 0;
}

void Font::AddFallback(std::shared_ptr<Font> font) {
    if (font && font.get() != this) fallbacks_.push_back(std::move(font));
}

bool Font::SetSize(int pixelSize) {
    if (currentSize_ == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(Face(face_), 0, FT_UInt(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

FontMetrics Font::Metrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
    FontMetrics m;
    if (SetSize(pixelSize)) {
        const FT_Size_Metrics& sm = Face(face_)->size->metrics;
        // FreeType gives 26.6 fixed point, so 1216 becomes 19 pixels.
        m.ascender = float(sm.ascender) / 64.0f;
        m.descender = float(sm.descender) / 64.0f;
        m.lineHeight = float(sm.height) / 64.0f;
    }
    // Also covers a failed SetSize: at 20 pixels the line height becomes 24, with ascender and
    // descender left at 0.
    if (m.lineHeight <= 0) m.lineHeight = float(pixelSize) * 1.2f;
    metrics_[pixelSize] = m;
    return m;
}

Font::Entry* Font::Lookup(char32_t codepoint, int pixelSize, bool raster) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Size 20 and 'A' (0x41) give 0x1400000041.
    const std::uint64_t key = (std::uint64_t(pixelSize) << 32) | std::uint64_t(codepoint);
    auto [it, inserted] = glyphs_.try_emplace(key);
    Entry& entry = it->second;
    // An entry first made by Advance has no bitmap, so a raster request loads the glyph again;
    // missing characters are remembered as missing.
    if (!inserted && (entry.rasterised || !raster || !entry.present)) return &entry;

    FT_Face face = Face(face_);
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codepoint));
    if (index == 0 || !SetSize(pixelSize)) {
        entry.present = false;
        return &entry;
    }
    const FT_Int32 flags = FT_LOAD_TARGET_LIGHT | (raster ? FT_LOAD_RENDER : 0);
    if (FT_Load_Glyph(face, index, flags) != 0) {
        entry.present = false;
        return &entry;
    }
    const FT_GlyphSlot slot = face->glyph;
    entry.present = true;
    entry.glyph.advance = float(slot->advance.x) / 64.0f;
    if (!raster) return &entry;

    // Set before packing, so a glyph the atlas refuses is not tried again; it keeps its advance
    // and a null texture.
    entry.rasterised = true;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        GlyphBitmap bitmap{int(bm.width), int(bm.rows), bm.pitch, bm.buffer};
        // With 3 rows and a pitch of -8 the top row starts at buffer + 16, and adding the pitch
        // steps down one row, as GlyphAtlas::Add expects.
        if (bm.pitch < 0)
            bitmap.coverage = bm.buffer - std::ptrdiff_t(bm.rows - 1) * bm.pitch;  // bottom-up rows
        if (auto slotInAtlas = atlas_.Add(bitmap)) {
            entry.glyph.texture = slotInAtlas->texture;
            entry.glyph.uv = slotInAtlas->uv;
            entry.glyph.width = float(bm.width);
            entry.glyph.height = float(bm.rows);
            entry.glyph.left = float(slot->bitmap_left);
            entry.glyph.top = float(slot->bitmap_top);
        }
    }
    return &entry;
}

// The pointer stays valid for the life of the font that owns the entry: map nodes do not move on a
// rehash and no entry is erased. The first fallback whose own face maps the character decides the
// result.
const Glyph* Font::GetGlyph(char32_t codepoint, int pixelSize) {
    Entry* entry = Lookup(codepoint, pixelSize, true);
    if (entry->present) return &entry->glyph;
    for (const auto& fallback : fallbacks_) {
        if (fallback->HasGlyph(codepoint)) return fallback->GetGlyph(codepoint, pixelSize);
    }
    return nullptr;
}

std::optional<float> Font::Advance(char32_t codepoint, int pixelSize) {
    Entry* entry = Lookup(codepoint, pixelSize, false);
    if (entry->present) return entry->glyph.advance;
    for (const auto& fallback : fallbacks_) {
        if (fallback->HasGlyph(codepoint)) return fallback->Advance(codepoint, pixelSize);
    }
    return std::nullopt;
}

}  // namespace engine
