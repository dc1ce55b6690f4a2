/*
 * Checks the path from bytes to placed glyphs: UTF-8 decoding, line breaking, alignment, fallback
 * fonts, best fit, measuring, and the packing of glyph bitmaps into atlas pages. The layout tests
 * share two fonts loaded once for the suite, and each test adjusts its own style_ before calling
 * Build or Measure. Expected widths are mostly measured from the font first, so the checks hold
 * without fixed pixel values. The decoder and atlas tests need no font files.
 */
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/utf8.h"

namespace {

using namespace engine;

const std::filesystem::path kFontDir = std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources" / "font";

class TextLayoutTest : public ::testing::Test {
protected:
    // A font that fails to load leaves its pointer null, which SetUp turns into a skipped test
    // rather than a failed one.
    static void SetUpTestSuite() {
        auto font = Font::FromFile(kFontDir / "default.ttf");
        auto japanese = Font::FromFile(kFontDir / "migu-1p-regular.ttf");
        if (font) korean_ = std::move(*font);
        if (japanese) japanese_ = std::move(*japanese);
    }
    static void TearDownTestSuite() {
        korean_.reset();
        japanese_.reset();
    }
    void SetUp() override {
        if (!korean_ || !japanese_) GTEST_SKIP() << "fonts missing under " << kFontDir;
        // The style holds a plain pointer, so the font must outlive each layout call; the static
        // shared pointers see to that. A new fixture is made for each test, so changes to style_
        // do not carry over.
        style_.font = korean_.get();
        style_.fontSize = 20;
    }

    // The lines (counted from a rect at y = 0) that hold at least one glyph.
    std::set<int> InkedLines(const TextLayout& layout) const {
        const float lineHeight = style_.font->Metrics(int(style_.fontSize)).lineHeight * style_.lineSpacing;
        std::set<int> lines;
        for (const auto& q : layout.quads()) lines.insert(int((q.rect.y + q.rect.h / 2) / lineHeight));
        return lines;
    }

    static inline std::shared_ptr<Font> korean_, japanese_;
    TextStyle style_;
};

TEST(Utf8, MalformedSequencesBecomeOneReplacementEach) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // A sequence with the right shape but a forbidden value, such as the overlong slash or the
    // surrogate, counts as one error, while two bytes that can start nothing count as two. In the
    // truncated cases the "z" survives: a broken sequence must not swallow the byte that follows
    // it.
    const Case cases[] = {
        {"ascii and hangul", "a\xED\x95\x9C", U"a한"},
        {"four-byte", "\xF0\x9F\x8E\x80", U"\U0001F380"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"truncated at end", "a\xE3\x81", U"a\uFFFD"},
        {"truncated before ascii", "\xE3\x81z", U"\uFFFDz"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"invalid lead", "\xFF\xFE", U"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected);
    }
}

TEST_F(TextLayoutTest, LatinWrapsAtSpacesAndLongWordsBreakWhereTheyMust) {
    const float wordWidth = TextLayout::Measure("hello", style_).width;
    // Room for one and a half words, so a second "hello" does not fit beside the first and three
    // words need three lines.
    const RectF rect{0, 0, wordWidth * 1.5f, 500};

    TextLayout words = TextLayout::Build("hello hello hello", rect, style_);
    EXPECT_EQ(words.lineCount(), 3);
    EXPECT_EQ(words.quads().size(), 15u);  // spaces draw nothing
    for (const auto& q : words.quads()) EXPECT_LE(q.rect.right(), rect.right() + 1);

    // No space to break at: the word is split, nothing dropped.
    TextLayout longWord = TextLayout::Build("abcdefghijklmnopqrstuvwxyz", {0, 0, wordWidth, 500}, style_);
    EXPECT_GE(longWord.lineCount(), 3);
    EXPECT_EQ(longWord.quads().size(), 26u);

    TextLayout explicitBreaks = TextLayout::Build("a\nb\n\nc", {0, 0, 500, 500}, style_);
    EXPECT_EQ(explicitBreaks.lineCount(), 4);
    EXPECT_EQ(InkedLines(explicitBreaks), (std::set<int>{0, 1, 3}));  // the empty line has no glyphs

    // The same text and rect as at the start: only the wrap setting keeps it on one line, even
    // though it runs past the edge.
    style_.wrap = Wrap::No;
    EXPECT_EQ(TextLayout::Build("hello hello hello", rect, style_).lineCount(), 1);
}

TEST_F(TextLayoutTest, CjkBreaksBetweenCharactersButNotBeforeClosingMarks) {
    const float glyph = TextLayout::Measure("한", style_).width;
    // Room for three and a half syllables, no spaces in the text.
    TextLayout hangul = TextLayout::Build("가나다라마바사", {0, 0, glyph * 3.5f, 500}, style_);
    // Three syllables fit on a line, so seven split as 3 + 3 + 1.
    EXPECT_EQ(hangul.lineCount(), 3);
    EXPECT_EQ(hangul.quads().size(), 7u);

    style_.font = japanese_.get();
    const float kana = TextLayout::Measure("あ", style_).width;
    // "あいう。" in a line for three: the full stop may not start a line, so
    // "う。" moves down together.
    TextLayout stop = TextLayout::Build("あいう。", {0, 0, kana * 3.2f, 500}, style_);
    ASSERT_EQ(stop.lineCount(), 2);
    const auto& quads = stop.quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_LT(quads[1].rect.y, quads[2].rect.y);  // う starts the second line
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRect) {
    const RectF rect{100, 50, 400, 300};
    const TextSize size = TextLayout::Measure("Vornika", style_);
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        float left, top;  // expected block origin
    };
    const Case cases[] = {
        {HorizontalAlign::Left, VerticalAlign::Upper, rect.x, rect.y},
        {HorizontalAlign::Center, VerticalAlign::Middle, rect.x + (rect.w - size.width) / 2,
         rect.y + (rect.h - size.height) / 2},
        {HorizontalAlign::Right, VerticalAlign::Lower, rect.right() - size.width,
         rect.bottom() - size.height},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.h));
        style_.horizontal = c.h;
        style_.vertical = c.v;
        TextLayout layout = TextLayout::Build("Vornika", rect, style_);
        ASSERT_FALSE(layout.quads().empty());
        // Start values far outside the rect, so the first quad replaces them all.
        float minX = 1e9f, minY = 1e9f, maxBottom = -1e9f;
        for (const auto& q : layout.quads()) {
            minX = std::min(minX, q.rect.x);
            minY = std::min(minY, q.rect.y);
            maxBottom = std::max(maxBottom, q.rect.bottom());
        }
        // Glyph ink sits inside the block: within a few pixels of its edges.
        EXPECT_NEAR(minX, c.left, 4);
        EXPECT_GE(minY, c.top - 1);
        EXPECT_LE(maxBottom, c.top + size.height + 1);
        EXPECT_LT(minY - c.top, size.height / 2);
    }
}

TEST_F(TextLayoutTest, MissingGlyphsAndInvalidBytesDrawNothingButTheRestDraws) {
    ASSERT_FALSE(korean_->HasGlyph(0xE000));  // private use: no font has it
    // The literal is split because a hex escape takes in all the hex digits that follow: written
    // as one piece, the "cd" would become part of the last escape.
    TextLayout missing = TextLayout::Build(
        "ab\xEE\x80\x80"
        "cd",
        {0, 0, 500, 100}, style_);
    EXPECT_EQ(missing.quads().size(), 4u);

    TextLayout invalid = TextLayout::Build(
        "ok\xFF\x80\xC3"
        "go",
        {0, 0, 500, 100}, style_);
    // A minimum, not an exact count, so the test also passes with a font that draws something in
    // place of a bad byte.
    EXPECT_GE(invalid.quads().size(), 4u);
}

TEST_F(TextLayoutTest, FallbackFontSuppliesWhatThePrimaryLacks) {
    const char32_t kanji = U'漢';
    if (korean_->HasGlyph(kanji)) GTEST_SKIP() << "the default font already has kanji";
    EXPECT_EQ(TextLayout::Build("漢字", {0, 0, 500, 100}, style_).quads().size(), 0u);

    // Loads the font a second time, because adding a fallback to korean_ would change the font the
    // other tests share.
    auto withFallback = Font::FromFile(kFontDir / "default.ttf");
    ASSERT_TRUE(withFallback);
    (*withFallback)->AddFallback(japanese_);
    style_.font = withFallback->get();
    TextLayout layout = TextLayout::Build("한漢字", {0, 0, 500, 100}, style_);
    ASSERT_EQ(layout.quads().size(), 3u);
    EXPECT_NE(layout.quads()[0].texture, layout.quads()[1].texture);  // different fonts, different pages
}

TEST_F(TextLayoutTest, BestFitShrinksToTheLargestSizeThatFitsAndStopsAtTheMinimum) {
    const std::string text = "Welcome to the styling room, please choose an outfit";
    style_.fontSize = 60;
    style_.bestFit = true;
    style_.minFontSize = 8;
    const RectF rect{0, 0, 300, 80};

    TextLayout fitted = TextLayout::Build(text, rect, style_);
    EXPECT_TRUE(fitted.fits());
    EXPECT_LT(fitted.fontSize(), 60);
    EXPECT_LE(fitted.size().height, rect.h + 0.5f);
    // Turning best fit off makes the layout use the given size as it is. If one size up does not
    // fit, the size chosen was the largest possible.
    TextStyle oneBigger = style_;
    oneBigger.bestFit = false;
    oneBigger.fontSize = float(fitted.fontSize() + 1);
    EXPECT_FALSE(TextLayout::Build(text, rect, oneBigger).fits());

    style_.minFontSize = 30;
    TextLayout floored = TextLayout::Build(text, rect, style_);
    // At the minimum of 30 the text is still too big. The layout stops there and reports it
    // through fits() instead of shrinking further.
    EXPECT_EQ(floored.fontSize(), 30);
    EXPECT_FALSE(floored.fits());

    // Already fitting text keeps its size.
    EXPECT_EQ(TextLayout::Build("Hi", rect, style_).fontSize(), 60);
}

TEST_F(TextLayoutTest, MeasureGivesThePreferredSizeForScrollingContent) {
    const std::string paragraph =
        "옷장에서 마음에 드는 옷을 골라 보세요. Choose what you like from the wardrobe.";
    const TextSize oneLine = TextLayout::Measure(paragraph, style_);
    const TextSize wrapped = TextLayout::Measure(paragraph, style_, oneLine.width / 3);
    EXPECT_LE(wrapped.width, oneLine.width / 3 + 0.5f);
    // A third of the width needs about three lines, so the height must pass two and a half.
    EXPECT_GT(wrapped.height, oneLine.height * 2.5f);
    EXPECT_EQ(TextLayout::Measure("", style_).height, 0);
}

TEST(GlyphAtlas, FullPagesOpenNewOnesAndOversizedGlyphsAreRefused) {
    GlyphAtlas atlas(34);
    std::vector<std::uint8_t> coverage(10 * 10, 200);
    const GlyphBitmap bitmap{10, 10, 10, coverage.data()};
    std::vector<AtlasSlot> slots;
    // One page takes 3 * 11 + 1 = 34 pixels each way, so nine glyphs fill the first page and the
    // other three go to the second.
    for (int i = 0; i < 12; ++i) {
        auto slot = atlas.Add(bitmap);
        ASSERT_TRUE(slot);
        slots.push_back(*slot);
    }
    // A 34 px page holds 3x3 glyphs of 10 px with 1 px padding: 12 need two pages.
    EXPECT_EQ(atlas.pageCount(), 2u);
    EXPECT_NE(slots.front().texture, slots.back().texture);
    // Slots on one page never overlap.
    for (std::size_t a = 0; a < slots.size(); ++a)
        for (std::size_t b = a + 1; b < slots.size(); ++b)
            if (slots[a].texture == slots[b].texture) {
                // Coordinates are relative to their own page, so only slots with the same texture
                // can be compared.
                EXPECT_TRUE(slots[a].uv.Intersect(slots[b].uv).empty());
            }

    const Image* pixels = atlas.page(0)->image();
    ASSERT_NE(pixels, nullptr);
    // Turns the fraction back into a pixel index. Adding 0.5 rounds, since a product such as
    // 0.9999 would otherwise be cut down to the pixel before.
    const int x = int(slots[0].uv.x * 34 + 0.5f), y = int(slots[0].uv.y * 34 + 0.5f);
    EXPECT_EQ(pixels->Pixel(x, y)[3], 200);

    // A 40 pixel glyph is larger than a whole 34 pixel page, so opening another page would not
    // help and Add returns nothing.
    std::vector<std::uint8_t> big(40 * 40, 255);
    EXPECT_FALSE(atlas.Add({40, 40, 40, big.data()}));
}

}  // namespace
