// TextLayout: places the glyphs of a UTF-8 string in a rect.
//
// Wrapping breaks Latin text at spaces and CJK text (Hangul, kana, kanji)
// between any two characters, except before closing punctuation and after
// opening punctuation; a word longer than the line breaks where it must.
// "\n" always starts a line. Best fit shrinks the size, in whole pixels, to
// the largest that fits the rect, but not below the minimum. The result is a
// list of glyph quads in the rect's coordinates for DrawList::AddQuads.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/text/font.h"

namespace engine {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Upper, Middle, Lower };
enum class Wrap { No, Words };

struct TextStyle {
    Font* font = nullptr;
    float fontSize = 32;    // pixels
    float lineSpacing = 1;  // times the font's line height
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Upper;
    Wrap wrap = Wrap::Words;
    bool bestFit = false;
    float minFontSize = 10;  // best fit never goes below this
};

struct TextSize {
    float width = 0;
    float height = 0;
};

class TextLayout {
public:
    static TextLayout Build(std::string_view text, const RectF& rect, const TextStyle& style);
    // The size the text wants: its widest line and its height, wrapped at
    // `maxWidth` (no wrapping when maxWidth <= 0). For content that scrolls.
    static TextSize Measure(std::string_view text, const TextStyle& style, float maxWidth = 0);

    const std::vector<TexturedQuad>& quads() const { return quads_; }
    // The size used: the style's, or smaller after best fit.
    int fontSize() const { return fontSize_; }
    // Extent of the laid-out block (widest line, all lines' height).
    TextSize size() const { return size_; }
    int lineCount() const { return lineCount_; }
    // False when the text overflows the rect (even at the minimum size).
    bool fits() const { return fits_; }

private:
    std::vector<TexturedQuad> quads_;
    int fontSize_ = 0;
    TextSize size_;
    int lineCount_ = 0;
    bool fits_ = true;
};

}  // namespace engine
