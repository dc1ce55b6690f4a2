/*
 * Pins down which strings ParseHtmlString accepts and the colour it returns. Valid forms are
 * compared with byte values, short forms with their long forms and with engine::Color::FromHtml,
 * and anything else must give an empty optional.
 */
#include "catalogue/html_color.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(HtmlColor, ParsesTheFourHexFormsWithOpaqueAlphaByDefault) {
    struct Case {
        const char* text;
        int r, g, b, a;  // bytes
    };
    // A short digit is doubled: the final 4 of #F804 becomes 0x44 = 68.
    const Case cases[] = {
        {"#FF8000", 255, 128, 0, 255},   {"#ff800040", 255, 128, 0, 64}, {"#f80", 255, 136, 0, 255},
        {"#F804", 255, 136, 0, 68},      {"#000000", 0, 0, 0, 255},      {"#12aBcD", 0x12, 0xAB, 0xCD, 255},
        {"#FFFFFF00", 255, 255, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = ParseHtmlString(c.text);
        ASSERT_TRUE(color.has_value());
        EXPECT_FLOAT_EQ(color->r, c.r / 255.0f);
        EXPECT_FLOAT_EQ(color->g, c.g / 255.0f);
        EXPECT_FLOAT_EQ(color->b, c.b / 255.0f);
        EXPECT_FLOAT_EQ(color->a, c.a / 255.0f);
    }
}

TEST(HtmlColor, AShortFormIsItsLongFormWithEachDigitDoubled) {
    for (auto [shortForm, longForm] :
         {std::pair{"#f80", "#ff8800"}, {"#F80C", "#FF8800CC"}, {"#09a", "#0099aa"}}) {
        SCOPED_TRACE(shortForm);
        EXPECT_EQ(ParseHtmlString(shortForm), ParseHtmlString(longForm));
        EXPECT_EQ(ParseHtmlString(longForm), engine::Color::FromHtml(longForm));
    }
    // Right lengths or nearly so, each spoilt by one character.
    for (const char* text : {"#f8g", "$f80", "#f8 0", "#f80 "}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseHtmlString(text).has_value());
    }
}

TEST(HtmlColor, RejectsEverythingElse) {
    // "#-12345" has six characters after the hash, so a length check passes it, and a number
    // parser that takes a sign would too.
    for (const char* text : {"", "#", "FF8000", "#FF800", "#FF80000", "#FF8000000", "#GG8000", "#FF 800",
                             " #FF8000", "#FF8000 ", "red", "#-12345"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseHtmlString(text).has_value());
    }
}

}  // namespace
