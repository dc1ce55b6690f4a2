// Font: a TrueType/OpenType face (FreeType) with its glyphs rasterised on
// demand, per pixel size, into the font's GlyphAtlas.
//
// A font can name fallback fonts: a character this face lacks is looked up
// in them in order (a Korean UI font falling back to a Japanese one). A
// character no font has answers nullptr and draws nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/result.h"
#include "engine/render/rect.h"
#include "engine/resources/resources.h"
#include "engine/text/glyph_atlas.h"

namespace engine {

struct Glyph {
    const Texture* texture = nullptr;  // nullptr: nothing to draw (a space)
    RectF uv;
    float width = 0, height = 0;  // bitmap size in pixels
    float left = 0;               // bitmap's left edge from the pen
    float top = 0;                // bitmap's top edge above the baseline
    float advance = 0;
};

struct FontMetrics {
    float ascender = 0;    // above the baseline, positive
    float descender = 0;   // below the baseline, negative
    float lineHeight = 0;  // baseline to baseline
};

class Font : public Asset {
public:
    static Result<std::shared_ptr<Font>> FromFile(const std::filesystem::path& file);
    // For the resource loader: logs and answers nullptr on failure.
    static std::shared_ptr<Font> Load(const std::filesystem::path& file);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Whether this face itself (not a fallback) maps the character.
    bool HasGlyph(char32_t codepoint) const;
    // The rasterised glyph from this font or a fallback; nullptr when none has it.
    const Glyph* GetGlyph(char32_t codepoint, int pixelSize);
    // Advance without rasterising (layout and best fit measure with this);
    // nullopt when no font has the character.
    std::optional<float> Advance(char32_t codepoint, int pixelSize);
    FontMetrics Metrics(int pixelSize);

    void AddFallback(std::shared_ptr<Font> font);
    const std::string& familyName() const { return familyName_; }
    const GlyphAtlas& atlas() const { return atlas_; }

private:
    Font() = default;
    struct Entry {
        bool present = false;
        bool rasterised = false;
        Glyph glyph;
    };
    Entry* Lookup(char32_t codepoint, int pixelSize, bool raster);
    bool SetSize(int pixelSize);

    void* face_ = nullptr;            // FT_Face
    std::vector<std::uint8_t> data_;  // FreeType reads the face from here
    std::string familyName_;
    int currentSize_ = 0;
    GlyphAtlas atlas_;
    std::unordered_map<std::uint64_t, Entry> glyphs_;  // (size << 32) | codepoint
    std::unordered_map<int, FontMetrics> metrics_;
    std::vector<std::shared_ptr<Font>> fallbacks_;
};

}  // namespace engine
