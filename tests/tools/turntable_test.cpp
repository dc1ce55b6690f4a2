// The lookbook's turntables on the built content: every kind finds its looks
// in the catalogue, and a sheet written by the turntable mode shows her in
// every one of its cells, all the way round.
#include "turntable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/media/png.h"
#include "frame_caption.h"
#include "studio.h"
#include "support/temp_dir.h"

namespace {

using lookbook::Turntable;
using lookbook::TurntableKind;

constexpr int kCellWidth = 270, kCellHeight = 480, kGutter = 4;  // half the 540x960 frame

// Her skin in one cell: pixels warm and light enough to be skin (red above
// green and well above blue) that the room alone does not show there. The
// rooms have warm colours of their own (the dressing room is pink).
int SkinOfHer(const engine::Image& with, const engine::Image& without, int column, int row) {
    const int x0 = kGutter + column * (kCellWidth + kGutter), y0 = kGutter + row * (kCellHeight + kGutter);
    int count = 0;
    for (int y = y0; y < y0 + kCellHeight; ++y)
        for (int x = x0; x < x0 + kCellWidth; ++x) {
            const std::uint8_t* p = with.Pixel(x, y);
            const std::uint8_t* q = without.Pixel(x, y);
            const int change = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            if (p[0] >= 150 && p[0] >= p[2] + 12 && p[0] >= p[1] && change > 48) ++count;
        }
    return count;
}

TEST(Turntable, EveryKindFindsItsLooksInTheCatalogue) {
    auto studio = studio::Studio::Create(VORNIKA_CONTENT_ROOT, studio::Camera::Room);
    ASSERT_TRUE(studio);
    struct Case {
        TurntableKind kind;
        std::size_t minSheets, rowsPerSheet, viewsPerRow;
    };
    // Sixteen hairstyles, twenty-one skirts and one-pieces on two seated
    // poses, those and ten tops on eight standing poses, ten rooms at three
    // pitches, one sheet of ten expressions and four looks at her head (bald,
    // fringe, glasses, earrings).
    for (const Case& c : {Case{TurntableKind::Hair, 16, 1, 8}, Case{TurntableKind::Seated, 21, 2, 7},
                          Case{TurntableKind::Standing, 31, 8, 7}, Case{TurntableKind::Rooms, 10, 3, 8},
                          Case{TurntableKind::Faces, 1, 14, 4}}) {
        SCOPED_TRACE(std::string(lookbook::NameOf(c.kind)));
        EXPECT_EQ(lookbook::ParseTurntableKind(lookbook::NameOf(c.kind)), c.kind);
        const auto sheets = Turntable::SheetsOf(c.kind);
        EXPECT_GE(sheets.size(), c.minSheets);
        for (const auto& sheet : sheets) {
            EXPECT_EQ(sheet.rows.size(), c.rowsPerSheet) << sheet.name;
            for (const auto& row : sheet.rows) EXPECT_EQ(row.views.size(), c.viewsPerRow) << row.label;
        }
    }
    EXPECT_FALSE(lookbook::ParseTurntableKind("hairs"));
    EXPECT_TRUE(Turntable::SheetsOf(TurntableKind::Hair, "no such style").empty());
}

TEST(Turntable, AHairSheetShowsHerSkinFromEveryYaw) {
    auto studio = studio::Studio::Create(VORNIKA_CONTENT_ROOT, studio::Camera::Room);
    ASSERT_TRUE(studio);
    lookbook::FrameCaption caption(lookbook::FrameCaption::Backing::Light);
    Turntable turntable(*studio, caption);
    const test_support::TempDir out;

    auto written = turntable.Make(TurntableKind::Hair, out, "ponytail");
    ASSERT_TRUE(written) << written.error();
    ASSERT_EQ(written->size(), 1u);
    EXPECT_EQ(written->front().file.filename(), "hair-Hair_Ponytail01.png");
    auto sheet = engine::LoadPngFile(written->front().file, 3);
    ASSERT_TRUE(sheet) << sheet.error();
    ASSERT_EQ(sheet->width, 8 * (kCellWidth + kGutter) + kGutter);
    ASSERT_EQ(sheet->height, kCellHeight + 2 * kGutter);

    // The same views with her body hidden: what is warm there is the room's.
    auto sheets = Turntable::SheetsOf(TurntableKind::Hair, "ponytail");
    ASSERT_EQ(sheets.size(), 1u);
    auto& row = sheets.front().rows.front();
    row.dress = [dress = row.dress](studio::Studio& s) {
        dress(s);
        s.ShowBody(false);
    };
    const engine::Image without = turntable.Render(sheets.front());
    ASSERT_FALSE(without.empty());

    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE("yaw " + std::to_string(45 * column));
        // Her neck, shoulders and arms (and her face from the front) at the
        // upper-body preset: some 9000 pixels from behind, 22000 from the front.
        EXPECT_GT(SkinOfHer(*sheet, without, column, 0), 4000);
    }
}

}  // namespace
