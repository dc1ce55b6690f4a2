// The built makeup pictures as the eyeball rows use them: every lens sheet
// holds 16 eyeball cells that differ from each other, so each eyeball row
// shows a look of its own whichever lens is worn. Skipped when the pictures
// are not built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/media/png.h"

namespace {

namespace fs = std::filesystem;

const fs::path kResources = fs::path(VORNIKA_CONTENT_ROOT) / "Resources";

// The share of texels where two cells differ visibly (by more than 48 in
// summed RGB).
double CellDifference(const engine::Image& sheet, int a, int b) {
    const int n = sheet.width / 4;
    int differing = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = sheet.Pixel((a % 4) * n + x, (a / 4) * n + y);
            const std::uint8_t* q = sheet.Pixel((b % 4) * n + x, (b / 4) * n + y);
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(int(p[c]) - int(q[c]));
            differing += d > 48;
        }
    return double(differing) / (double(n) * n);
}

TEST(MakeupPictures, EveryLensSheetHoldsSixteenDistinctEyeballCells) {
    std::ifstream in(kResources / "DB/makeup.json");
    ASSERT_TRUE(in);
    int sheets = 0;
    for (const auto& row : nlohmann::json::parse(in)) {
        if (row.value("type", "") != "lens") continue;
        const fs::path file = kResources / "Item/Makeup" / (row.value("tex_name", "") + ".png");
        auto sheet = engine::LoadPngFile(file);
        if (!sheet) continue;
        ++sheets;
        SCOPED_TRACE(file.filename().string());
        ASSERT_EQ(sheet->width, sheet->height);
        // Two cells alike in all but a few texels read as one look: the
        // closest pair must differ over a hundredth of the cell or more (a
        // feature a tenth of the cell across, such as a heart highlight).
        double closest = 1e9;
        int ca = -1, cb = -1;
        for (int a = 0; a < 16; ++a)
            for (int b = a + 1; b < 16; ++b)
                if (const double d = CellDifference(*sheet, a, b); d < closest) closest = d, ca = a, cb = b;
        EXPECT_GT(closest, 0.01) << "cells " << ca << " and " << cb << " look alike";
    }
    if (sheets == 0) GTEST_SKIP() << "no lens pictures are built";
}

}  // namespace
