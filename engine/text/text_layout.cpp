/*
 * Turns a string into positioned glyph quads. Shape decodes it and measures each character,
 * BreakLines cuts the result into lines, LayOut adds the block's extent, and Build aligns the
 * block in the rect and emits quads; Measure stops after LayOut. Sizes tried by best fit use
 * Font::Advance alone, so glyphs are rasterised only for the final size, in Build's last loop.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/text/utf8.h"

namespace engine {
namespace {

bool IsSpace(char32_t c) {
    // The no-break space U+00A0 is left out, so it neither opens a break nor is trimmed.
    return c == U' ' || c == U'\t' || c == 0x3000;
}

bool IsCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||  // Hangul Jamo
           (c >= 0x2E80 && c <= 0x9FFF) ||  // CJK radicals, kana, CJK symbols, unified ideographs
           (c >= 0xA960 && c <= 0xA97F) ||  // Hangul Jamo extended A
           (c >= 0xAC00 && c <= 0xD7FF) ||  // Hangul syllables and Jamo extended B
           (c >= 0xF900 && c <= 0xFAFF) ||  // CJK compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // CJK extensions
}

// Characters that must not start a line (closing marks, small kana, the long vowel mark).
bool IsNoBreakBefore(char32_t c) {
    // Shape consults this only where one of the two neighbours is CJK; after a space a line may
    // start with these too.
    static constexpr std::u32string_view kChars =
        U"!%),.:;?]}"
        U"¢°’”‰′″℃、。〉》」』】〕〗〙〛ゝゞーァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ・！％），．：；？"
        U"］｝｡｣､･ｰ";
    return kChars.find(c) != std::u32string_view::npos;
}

// Characters that must not end a line (opening marks).
bool IsNoBreakAfter(char32_t c) {
    static constexpr std::u32string_view kChars = U"([{‘“〈《「『【〔〖〘〚（［｛｢";
    return kChars.find(c) != std::u32string_view::npos;
}

struct Line {
    std::size_t begin = 0, end = 0;  // code point range, trailing spaces and "\n" excluded
    float width = 0;
};

struct Shaped {
    std::u32string text;
    std::vector<float> advances;
    std::vector<bool> breakBefore;  // a line may start at i
};

Shaped Shape(std::string_view utf8, Font& font, int size) {
    Shaped s;
    s.text = DecodeUtf8(utf8);
    s.advances.resize(s.text.size());
    s.breakBefore.resize(s.text.size());
    for (std::size_t i = 0; i < s.text.size(); ++i) {
        const char32_t c = s.text[i];
        if (c == U'\n' || c == U'\r') continue;
        const char32_t glyph = c == U'\t' ? U' ' : c;
        // A tab counts as four spaces, and a character no font has takes no room.
        s.advances[i] = font.Advance(glyph, size).value_or(0.0f) * (c == U'\t' ? 4.0f : 1.0f);
        // A space does not get the flag itself; the character after it does, so the space stays at
        // the end of the line before.
        if (i == 0 || IsSpace(c)) continue;
        const char32_t prev = s.text[i - 1];
        if (IsSpace(prev)) {
            s.breakBefore[i] = true;
        } else if ((IsCjk(c) || IsCjk(prev)) && !IsNoBreakBefore(c) && !IsNoBreakAfter(prev)) {
            s.breakBefore[i] = true;
        }
    }
    return s;
}

float Width(const Shaped& s, std::size_t begin, std::size_t end) {
    while (end > begin && IsSpace(s.text[end - 1])) --end;
    float w = 0;
    for (std::size_t i = begin; i < end; ++i) w += s.advances[i];
    return w;
}

// Greedy: adds characters until one would pass maxWidth, then goes back to the last allowed break.
// With advances of 10 and maxWidth 50, "aaa bbb" overflows at the second b, breaks before the
// first, and gives "aaa" (width 30, space trimmed) and "bbb".
std::vector<Line> BreakLines(const Shaped& s, float maxWidth) {
    std::vector<Line> lines;
    auto finish = [&](std::size_t begin, std::size_t end) {
        std::size_t trimmed = end;
        while (trimmed > begin && IsSpace(s.text[trimmed - 1])) --trimmed;
        lines.push_back({begin, trimmed, Width(s, begin, trimmed)});
    };

    std::size_t begin = 0;
    float x = 0;
    for (std::size_t i = 0; i < s.text.size(); ++i) {
        const char32_t c = s.text[i];
        if (c == U'\n') {
            finish(begin, i);
            begin = i + 1;
            x = 0;
            continue;
        }
        if (c == U'\r') continue;
        // Spaces may hang past the edge; they are trimmed from the line end.
        if (!IsSpace(c) && x + s.advances[i] > maxWidth && i > begin && Width(s, begin, i) > 0) {
            // Reached only when the line so far has some width, so spaces wider than the line do
            // not produce a blank one.
            std::size_t breakAt = i;
            while (breakAt > begin && !s.breakBefore[breakAt]) --breakAt;
            // Seven letters of 10 in a width of 50 split into five and two.
            if (breakAt == begin) breakAt = i;  // no opportunity: break the word here
            finish(begin, breakAt);
            begin = breakAt;
            while (begin < i && IsSpace(s.text[begin])) ++begin;
            x = 0;
            for (std::size_t k = begin; k < i; ++k) x += s.advances[k];
        }
        x += s.advances[i];
    }
    // Also runs with begin at the end of the text: "a\n" gives two lines, the second empty.
    finish(begin, s.text.size());
    return lines;
}

struct Block {
    Shaped shaped;
    std::vector<Line> lines;
    FontMetrics metrics;
    float lineAdvance = 0;
    TextSize size;
};

Block LayOut(std::string_view text, const TextStyle& style, int size, float maxWidth) {
    Block b;
    b.shaped = Shape(text, *style.font, size);
    b.lines = BreakLines(b.shaped, maxWidth);
    b.metrics = style.font->Metrics(size);
    b.lineAdvance = b.metrics.lineHeight * style.lineSpacing;
    for (const Line& line : b.lines) b.size.width = std::max(b.size.width, line.width);
    const float ink = b.metrics.ascender - b.metrics.descender;
    b.size.height = b.lines.empty() ? 0 : ink + b.lineAdvance * float(b.lines.size() - 1);
    return b;
}

int PixelSize(float size) {
    return std::max(1, int(std::lround(size)));
}

// No sum of advances exceeds infinity, so BreakLines then cuts at "\n" only.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

}  // namespace

TextSize TextLayout::Measure(std::string_view text, const TextStyle& style, float maxWidth) {
    if (!style.font || text.empty()) return {};
    const float width = maxWidth > 0 && style.wrap == Wrap::Words ? maxWidth : kUnbounded;
    return LayOut(text, style, PixelSize(style.fontSize), width).size;
}

TextLayout TextLayout::Build(std::string_view text, const RectF& rect, const TextStyle& style) {
    TextLayout layout;
    layout.fontSize_ = PixelSize(style.fontSize);
    if (!style.font || text.empty()) return layout;

    const float maxWidth = style.wrap == Wrap::Words ? std::max(rect.w, 1.0f) : kUnbounded;
    // The block fits when it is no taller than the rect and, unwrapped, no wider.
    // Half a pixel of slack absorbs rounding in the rect from layout.
    auto fits = [&](const Block& b) {
        return b.size.height <= rect.h + 0.5f && b.size.width <= rect.w + 0.5f;
    };

    Block block = LayOut(text, style, layout.fontSize_, maxWidth);
    if (style.bestFit && !fits(block)) {
        // Height and width grow with the size, so search for the largest size that fits.
        int lo = std::min(PixelSize(style.minFontSize), layout.fontSize_), hi = layout.fontSize_ - 1;
        // The full size has failed already, so hi starts one below it. From 10 to 31, mid is 20;
        // if that fits the search goes on in 21 to 31, else in 10 to 19. If nothing fits, best
        // stays at the lower bound and fits_ ends up false.
        int best = lo;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (fits(LayOut(text, style, mid, maxWidth))) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        layout.fontSize_ = best;
        // The last size tried need not be the best one, so the block is laid out again.
        block = LayOut(text, style, best, maxWidth);
    }
    layout.fits_ = fits(block);
    layout.size_ = block.size;
    layout.lineCount_ = int(block.lines.size());

    float top = rect.y;
    // A block taller than the rect spills equally above and below: height 140 in 100 starts 20
    // above the rect.
    if (style.vertical == VerticalAlign::Middle) top = rect.y + (rect.h - block.size.height) * 0.5f;
    if (style.vertical == VerticalAlign::Lower) top = rect.bottom() - block.size.height;

    Font& font = *style.font;
    for (std::size_t n = 0; n < block.lines.size(); ++n) {
        const Line& line = block.lines[n];
        float x = rect.x;
        if (style.horizontal == HorizontalAlign::Center) x = rect.x + (rect.w - line.width) * 0.5f;
        if (style.horizontal == HorizontalAlign::Right) x = rect.right() - line.width;
        // Baseline and glyph edges are rounded to whole pixels, while x keeps its fraction so
        // rounding errors do not add up along the line.
        const float baseline = std::round(top + block.metrics.ascender + block.lineAdvance * float(n));
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const char32_t c = block.shaped.text[i];
            if (c != U'\r' && !IsSpace(c)) {
                if (const Glyph* g = font.GetGlyph(c, layout.fontSize_); g && g->texture) {
                    layout.quads_.push_back(
                        {g->texture,
                         {std::round(x + g->left), baseline - g->top, g->width, g->height},
                         g->uv});
                }
            }
            // Moves on even without a quad, so spaces and glyphs without a bitmap still take their
            // width.
            x += block.shaped.advances[i];
        }
    }
    return layout;
}

}  // namespace engine
