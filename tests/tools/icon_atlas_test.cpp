// The item icons as the build renders them: every cell of both icon atlases
// is a card with her item drawn on a transparent ground, big enough for the
// item button; and the pieces of the icon tool that shape a card.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/media/png.h"
#include "engine/platform/file_util.h"
#include "icon_maker.h"
#include "icon_rules.h"
#include "studio.h"

namespace {

struct CellStats {
    float coverage = 0;     // share of pixels with ink
    float reach = 0;        // the ink box's larger side, a share of the card's
    float cornerAlpha = 0;  // the four corner pixels, the most opaque
    float lumaSpread = 0;   // standard deviation of the inked pixels' light, 0..255
    int shades = 0;         // distinct colours (4 bits a channel) among inked pixels
};

CellStats Measure(const engine::Image& sheet, int x0, int y0, int w, int h) {
    CellStats s;
    double sum = 0, sum2 = 0;
    int inked = 0;
    std::set<int> shades;
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint8_t* p = sheet.Pixel(x, y);
            if (p[3] < 128) continue;
            ++inked;
            left = std::min(left, x - x0), right = std::max(right, x - x0);
            top = std::min(top, y - y0), bottom = std::max(bottom, y - y0);
            const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += luma;
            sum2 += luma * luma;
            shades.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
    s.coverage = float(inked) / float(w * h);
    if (inked > 0) s.reach = float(std::max(right - left + 1, bottom - top + 1)) / float(std::max(w, h));
    for (auto [cx, cy] : {std::pair{x0, y0}, {x0 + w - 1, y0}, {x0, y0 + h - 1}, {x0 + w - 1, y0 + h - 1}})
        s.cornerAlpha = std::max(s.cornerAlpha, float(sheet.Pixel(cx, cy)[3]));
    if (inked > 0) {
        const double mean = sum / inked;
        s.lumaSpread = float(std::sqrt(std::max(0.0, sum2 / inked - mean * mean)));
    }
    s.shades = int(shades.size());
    return s;
}

TEST(IconAtlases, EveryCellHoldsInkOnATransparentCard) {
    const auto ui = std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/UI";
    int cells = 0;
    for (const char* atlas : {"icon_atlas", "icon_atlas2"}) {
        SCOPED_TRACE(atlas);
        auto text = engine::ReadFileText(ui / (std::string(atlas) + ".json"));
        ASSERT_TRUE(text) << "the icon atlases are built with the content";
        auto sheet = engine::LoadPngFile(ui / (std::string(atlas) + ".png"), 4);
        ASSERT_TRUE(sheet);
        const auto doc = nlohmann::json::parse(*text);
        ASSERT_FALSE(doc["sprites"].empty());
        for (auto it = doc["sprites"].begin(); it != doc["sprites"].end(); ++it) {
            SCOPED_TRACE(it.key());
            const int x = it.value()["x"], y = it.value()["y"], w = it.value()["w"], h = it.value()["h"];
            // The item button is 190 px on the 1080 px wide layout.
            EXPECT_GE(w, 190);
            EXPECT_GE(h, 190);
            const CellStats s = Measure(*sheet, x, y, w, h);
            // A thin wire frame of glasses covers little of its card, but
            // every item is framed to fill it.
            EXPECT_GT(s.coverage, 0.01f) << "next to nothing drawn";
            EXPECT_GT(s.reach, 0.75f) << "the item does not fill its card";
            EXPECT_LT(s.coverage, 0.995f) << "no transparent ground left";
            EXPECT_LT(s.cornerAlpha, 16.0f) << "the card's corners are not transparent";
            // Shaded ink, or a shape (a pose's silhouette is one tone by
            // design); a flat tile is neither.
            const bool shaded = s.lumaSpread > 4.0f && s.shades >= 12;
            EXPECT_TRUE(shaded || s.coverage < 0.6f)
                << "the ink is a flat tile: spread " << s.lumaSpread << ", " << s.shades
                << " shades, coverage " << s.coverage;
            ++cells;
        }
    }
    EXPECT_GT(cells, 100);
}

TEST(IconTool, DownsamplingKeepsTheColourOfAnEdge) {
    // Half of a 2x2 block covered by red, read back premultiplied over
    // transparent black: one half-transparent red pixel, not a dark one.
    engine::Image read(2, 2, 4);
    for (int x = 0; x < 2; ++x) {
        std::uint8_t* p = read.Pixel(x, 0);
        p[0] = 255, p[3] = 255;
    }
    const engine::Image out = studio::Downsample(read, 2);
    ASSERT_EQ(out.width, 1);
    const std::uint8_t* p = out.Pixel(0, 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[3], 128, 1);
}

TEST(IconTool, PostPassesShapeTheCard) {
    engine::Image card(64, 64, 4);
    for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 44; ++x) {
            std::uint8_t* p = card.Pixel(x, y);
            p[0] = 250, p[1] = 240, p[2] = 10, p[3] = 255;
        }
    icons::FlattenToColor(card, {0.5f, 0.25f, 1.0f});
    const std::uint8_t* inked = card.Pixel(30, 30);
    EXPECT_LT(inked[0], 140);
    EXPECT_GT(inked[2], 200);
    EXPECT_EQ(card.Pixel(2, 2)[3], 0) << "the ground stays transparent";

    icons::DrawSwatch(card, {0.75f, 0.75f, 0.15f}, {0.0f, 0.8f, 0.2f, 1.0f});
    const std::uint8_t* swatch = card.Pixel(48, 48);
    EXPECT_EQ(swatch[3], 255);
    EXPECT_GT(swatch[1], 190);
    EXPECT_LT(swatch[0], 20);

    icons::RoundCorners(card, 0.2f);
    for (int x = 20; x < 44; ++x) EXPECT_EQ(card.Pixel(x, 30)[3], 255);
}

TEST(IconRules, TheShippedRulesReadAndBadRulesNameWhatIsWrong) {
    auto shipped = icons::LoadIconRules(VORNIKA_ICON_RULES);
    ASSERT_TRUE(shipped) << shipped.error();
    EXPECT_GE(shipped->cell, 190);
    EXPECT_EQ(shipped->For("lips").subject, icons::Subject::Face);
    EXPECT_EQ(shipped->For("bg").subject, icons::Subject::Room);
    EXPECT_EQ(shipped->For("no such type").subject, shipped->fallback.subject);

    struct Case {
        const char* json;
        const char* names;
    };
    const Case cases[] = {
        {"[]", "object"},
        {R"({"types": {"hair": {"subject": "hat"}}})", "hair: unknown subject"},
        {R"({"types": {"lips": {"region": [0.5, 0, 0.4, 1]}}})", "lips: region"},
        {R"({"types": {"lips": {"region": [0, 0, 1]}}})", "region takes 4 numbers"},
        {R"({"types": {"hat": {"yaw": "left"}}})", "yaw takes a number"},
        {R"({"types": {"hat": {"padding": 0.6}}})", "padding"},
        {R"({"types": {"hat": {"wear": [["hair"]]}}})", "wear"},
        {R"({"types": {"hat": {"zoom": 2}}})", "unknown key \"zoom\""},
        {R"({"default": {"alone": 1}})", "default: alone"},
        {R"({"cell": 4})", "cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto rules = icons::ParseIconRules(c.json);
        ASSERT_FALSE(rules);
        EXPECT_NE(rules.error().find(c.names), std::string::npos) << rules.error();
    }
    // A type's rule starts from the default.
    auto layered = icons::ParseIconRules(R"({"default": {"yaw": 33, "padding": 0.1},
                                             "types": {"hat": {"pitch": 5}}})");
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered->For("hat").yaw, 33.0f);
    EXPECT_EQ(layered->For("hat").pitch, 5.0f);
    EXPECT_EQ(layered->For("hat").padding, 0.1f);
}

}  // namespace
