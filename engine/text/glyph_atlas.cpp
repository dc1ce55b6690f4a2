/*
 * Packs glyph bitmaps left to right onto shelves and answers each one's texture and UV rectangle.
 * Add starts a new shelf when the row is full and a new page when the glyph would pass the bottom.
 * Only the last page is filled; earlier ones are not revisited.
 */
#include "engine/text/glyph_atlas.h"

#include <cstring>

namespace engine {
namespace {
constexpr int kPadding = 1;  // clear texels between glyphs so filtering never bleeds
}

GlyphAtlas::Page& GlyphAtlas::OpenPage() {
    Image image(pageSize_, pageSize_, 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 255;  // white; alpha stays 0
    }
    pages_.push_back({Texture::FromImage(std::move(image), KeepPixels::Yes), kPadding, 0, kPadding});
    return pages_.back();
}

std::optional<AtlasSlot> GlyphAtlas::Add(const GlyphBitmap& bitmap) {
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || w + 2 * kPadding > pageSize_ || h + 2 * kPadding > pageSize_) return std::nullopt;

    Page* page = pages_.empty() ? &OpenPage() : &pages_.back();
    // On a 1024 page, cursor 1000 and width 24 need 1025, so a shelf starting at 1 with height 30
    // is closed and the next starts at 32.
    if (page->cursorX + w + kPadding > pageSize_) {  // next shelf
        page->shelfY += page->shelfHeight + kPadding;
        page->shelfHeight = 0;
        page->cursorX = kPadding;
    }
    if (page->shelfY + h + kPadding > pageSize_) page = &OpenPage();

    const int x = page->cursorX, y = page->shelfY;
    Image& pixels = page->texture->Modify(y, h);
    // Only alpha is written; the colour stays the white that OpenPage filled in.
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src = bitmap.coverage + std::ptrdiff_t(row) * bitmap.pitch;
        std::uint8_t* dst = pixels.Pixel(x, y + row);
        for (int col = 0; col < w; ++col) dst[col * 4 + 3] = src[col];
    }
    page->cursorX += w + kPadding;
    page->shelfHeight = std::max(page->shelfHeight, h);

    const float size = float(pageSize_);
    return AtlasSlot{page->texture.get(), {x / size, y / size, w / size, h / size}};
}

}  // namespace engine
