// GlyphAtlas: rasterised glyphs packed into texture pages.
//
// Pages are RGBA (white, alpha = coverage) so glyphs draw through the same
// sprite shader as everything else. Glyphs go into shelves; a full page
// opens another. Pages keep their pixels on the CPU and upload the rows that
// changed on next use, so text can be laid out without a GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/rect.h"
#include "engine/render/texture.h"

namespace engine {

struct GlyphBitmap {
    int width = 0, height = 0;
    int pitch = 0;                           // bytes per row
    const std::uint8_t* coverage = nullptr;  // 8-bit, rows top-down
};

struct AtlasSlot {
    const Texture* texture = nullptr;
    RectF uv;
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(int pageSize = 1024) : pageSize_(pageSize) {}

    // Copies the bitmap into a page; nullopt when it is larger than a page.
    std::optional<AtlasSlot> Add(const GlyphBitmap& bitmap);
    std::size_t pageCount() const { return pages_.size(); }
    const Texture* page(std::size_t i) const { return pages_[i].texture.get(); }

private:
    struct Page {
        std::shared_ptr<Texture> texture;
        int shelfY = 0;       // top of the open shelf
        int shelfHeight = 0;  // tallest glyph on it
        int cursorX = 0;
    };
    Page& OpenPage();

    int pageSize_;
    std::vector<Page> pages_;
};

}  // namespace engine
