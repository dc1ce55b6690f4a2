// The preview rectangle and the resampling of GifScreenShot, on plain pixels.
#include <gtest/gtest.h>

#include "capture/gif_screenshot.h"

namespace {

using Rect = GifScreenShot::PreviewRect;

struct CropCase {
    int width, height;
    Rect expected;
};

class PreviewCropTest : public ::testing::TestWithParam<CropCase> {};

TEST_P(PreviewCropTest, CentredPortraitCropStaysOnScreen) {
    const CropCase& c = GetParam();
    const Rect rect = GifScreenShot::PreviewCrop(c.width, c.height);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
    // Never a row or column outside the screen.
    EXPECT_GE(rect.x, 0);
    EXPECT_GE(rect.y, 0);
    EXPECT_LE(rect.x + rect.width, c.width);
    EXPECT_LE(rect.y + rect.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PreviewCropTest,
    ::testing::Values(
        // Portrait screens: the factor is 1.4285, so 1080 wide gives 1079 rows, not 1080.
        CropCase{1080, 1920, {162, 635, 756, 1079}}, CropCase{720, 1280, {108, 423, 504, 719}},
        CropCase{1080, 2340, {162, 845, 756, 1079}},
        // Taller crop than the space above y: shortened to the top edge.
        CropCase{1536, 2048, {230, 563, 1075, 1485}},
        // Wide screens: the crop would start below the bottom edge (y = -36 for
        // 1920 x 1080); it starts at the edge and is cut at the top.
        CropCase{1920, 1080, {288, 0, 1344, 1080}}, CropCase{2560, 1080, {384, 0, 1792, 1080}},
        // Five thirds exactly still fits from y >= 0.
        CropCase{1000, 600, {150, 0, 700, 600}}));

TEST(PreviewCropTest, EmptyScreenGivesEmptyRectangle) {
    EXPECT_EQ(GifScreenShot::PreviewCrop(0, 0), Rect{});
}

engine::Image Picture(int w, int h, std::initializer_list<std::uint8_t> greys) {
    engine::Image image(w, h, 1);
    image.pixels.assign(greys);
    return image;
}

TEST(ScaleTextureTest, BilinearAtTheGivenPositionsClampedAtFarEdges) {
    // Two columns, one row: 0 | 200. Four columns out sample u = x / 4, that
    // is texel positions -0.5, 0, 0.5, 1: clamped, left, half way, right.
    const engine::Image wide = GifScreenShot::ScaleTexture(Picture(2, 1, {0, 200}), 4, 1);
    ASSERT_EQ(wide.width, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(wide.pixels.begin(), wide.pixels.end()),
              (std::vector<std::uint8_t>{0, 0, 100, 200}));

    // Rows count from the bottom: in a 1 x 2 picture stored top-down {top 40,
    // bottom 240}, v = 0 is the bottom edge. Scaled to 1 x 4, the rows from
    // the bottom sample -0.5 (clamped), 0, 0.5 and 1: bottom, bottom, mixed, top.
    const engine::Image tall = GifScreenShot::ScaleTexture(Picture(1, 2, {40, 240}), 1, 4);
    ASSERT_EQ(tall.height, 4);
    // Stored top-down: y = 3, 2, 1, 0 from the bottom.
    EXPECT_EQ(std::vector<std::uint8_t>(tall.pixels.begin(), tall.pixels.end()),
              (std::vector<std::uint8_t>{40, 140, 240, 240}));
}

TEST(ScaleTextureTest, KeepsChannelsAndShrinksByAveragingNeighbours) {
    // 4 x 2 RGB, left half red, right half blue; halved to 2 x 1 the samples sit
    // at texel positions -0.5 and 1.5 across: clamped red, then red/blue mixed.
    engine::Image source(4, 2, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = source.Pixel(x, y);
            p[0] = x < 2 ? 255 : 0;
            p[2] = x < 2 ? 0 : 255;
        }
    const engine::Image half = GifScreenShot::ScaleTexture(source, 2, 1);
    ASSERT_EQ(half.channels, 3);
    EXPECT_EQ(half.Pixel(0, 0)[0], 255);
    EXPECT_EQ(half.Pixel(0, 0)[2], 0);
    EXPECT_EQ(half.Pixel(1, 0)[0], 128);
    EXPECT_EQ(half.Pixel(1, 0)[2], 128);
    EXPECT_TRUE(GifScreenShot::ScaleTexture(engine::Image{}, 4, 4).empty());
}

}  // namespace
