/*
 * Exercises quad batching, nine-slice geometry and sprite atlases through the data they produce,
 * without comparing any picture. The draw-list tests push quads, clips and sprites into a
 * DrawList, then read back its commands (runs of quads sharing a texture and a clip) and its
 * vertices, four to a quad. The atlas tests turn JSON plus a texture into named sprites, first
 * from a string and then from files on disk, where a log capture counts the errors reported.
 */
#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/media/png.h"
#include "engine/render/sprite_atlas.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace engine;

std::shared_ptr<Texture> BlankTexture(int w, int h) {
    return Texture::FromImage(Image(w, h, 4));
}

TEST(DrawList, QuadsMergeUntilTheTextureOrClipChanges) {
    auto a = BlankTexture(4, 4), b = BlankTexture(4, 4);
    DrawList list;
    list.AddQuad(a.get(), {0, 0, 10, 10}, {0, 0, 1, 1}, Color::White());
    list.AddQuad(a.get(), {10, 0, 10, 10}, {0, 0, 1, 1}, Color::White());
    list.AddQuad(b.get(), {20, 0, 10, 10}, {0, 0, 1, 1}, Color::White());
    list.PushClip({0, 0, 50, 50});
    list.AddQuad(b.get(), {0, 20, 10, 10}, {0, 0, 1, 1}, Color::White());
    list.AddQuad(b.get(), {60, 60, 10, 10}, {0, 0, 1, 1}, Color::White());  // outside the clip: dropped
    list.PushClip({100, 100, 10, 10});                                      // empty once intersected
    list.AddRect({100, 100, 5, 5}, Color::White());
    list.PopClip();
    list.PopClip();
    list.AddRect({0, 0, 0, 10}, Color::White());   // zero width
    list.AddRect({0, 0, 10, 10}, Color::Clear());  // invisible

    // Quads 0 and 1 share a command, quad 2 changes the texture and quad 3 only the clip: three
    // commands, four quads. The four dropped shapes leave no trace. Stopping here on a mismatch
    // keeps the indexing below in range.
    ASSERT_EQ(list.commands().size(), 3u);
    EXPECT_EQ(list.commands()[0].quadCount, 2u);
    EXPECT_EQ(list.commands()[1].texture, b.get());
    EXPECT_FALSE(list.commands()[1].clip);
    EXPECT_EQ(list.commands()[2].clip, (RectF{0, 0, 50, 50}));
    EXPECT_EQ(list.commands()[2].firstQuad, 3u);
    EXPECT_EQ(list.quadCount(), 4u);
}

TEST(DrawList, NineSliceKeepsCornersAndShrinksBordersThatDoNotFit) {
    Sprite sprite = Sprite::FromTexture(BlankTexture(100, 50));
    sprite.uv = {0, 0, 1, 0.5f};  // the top half of a 100x100 texture, in effect
    sprite.width = 100;
    sprite.height = 50;
    sprite.border = {10, 5, 20, 15};  // left, bottom, right, top

    DrawList list;
    list.AddNineSliced(sprite, {0, 0, 300, 200}, Color::White(), 2.0f);
    ASSERT_EQ(list.quadCount(), 9u);
    // Vertices 0 and 2 of a quad are opposite corners. For the top-left slice the top border gives
    // y = 15 * 2 = 30 and v = 15 / 50 * 0.5 = 0.15, because the sprite covers only half of the
    // texture's height.
    const auto& v = list.vertices();
    // Quad 0 is the top-left corner: border * scale in pixels, border in uv.
    EXPECT_FLOAT_EQ(v[2].x, 20);
    EXPECT_FLOAT_EQ(v[2].y, 30);
    EXPECT_FLOAT_EQ(v[2].u, 0.1f);
    EXPECT_FLOAT_EQ(v[2].v, 0.15f);
    // Quad 8 is the bottom-right corner.
    EXPECT_FLOAT_EQ(v[8 * 4].x, 300 - 40);
    EXPECT_FLOAT_EQ(v[8 * 4].y, 200 - 10);
    EXPECT_FLOAT_EQ(v[8 * 4].u, 0.8f);
    EXPECT_FLOAT_EQ(v[8 * 4].v, 0.45f);

    // 30 px of horizontal border in a 15 px wide rect: corners shrink evenly, the centre column vanishes.
    list.Clear();
    // The shrink factor is 15 / 30 = 0.5, so left 10 becomes 5 and right 20 becomes 10. Two
    // columns by three rows remain.
    list.AddNineSliced(sprite, {0, 0, 15, 200});
    EXPECT_EQ(list.quadCount(), 6u);
    EXPECT_FLOAT_EQ(list.vertices()[1].x, 5);
}

TEST(SpriteAtlas, ReadsSpritesAndRefusesBadDescriptions) {
    auto texture = BlankTexture(200, 100);
    auto atlas = SpriteAtlas::FromJson(
        R"({"sprites": {"Btn": {"x": 50, "y": 20, "w": 100, "h": 40, "border": [8, 4, 8, 4]},
                        "Dot": {"x": 0, "y": 0, "w": 10, "h": 10}}})",
        texture);
    ASSERT_TRUE(atlas) << atlas.error();
    const Sprite* btn = (*atlas)->GetSprite("Btn");
    ASSERT_NE(btn, nullptr);
    // Pixels divided by the texture's size: 50 / 200, 20 / 100, 100 / 200, 40 / 100.
    EXPECT_EQ(btn->uv, (RectF{0.25f, 0.2f, 0.5f, 0.4f}));
    EXPECT_EQ(btn->width, 100);
    EXPECT_EQ(btn->border.bottom, 4);
    EXPECT_FALSE((*atlas)->GetSprite("Dot")->HasBorder());
    EXPECT_EQ((*atlas)->GetSprite("Missing"), nullptr);

    // Each entry breaks one rule: parsable JSON, a "sprites" key, all four measures present, a
    // rectangle inside the texture (150 + 60 exceeds 200), four border values, numbers rather than
    // strings.
    const char* bad[] = {
        "not json",
        R"({"frames": {}})",
        R"({"sprites": {"A": {"x": 0, "y": 0, "w": 10}}})",
        R"({"sprites": {"A": {"x": 150, "y": 0, "w": 60, "h": 10}}})",
        R"({"sprites": {"A": {"x": 0, "y": 0, "w": 10, "h": 10, "border": [1, 2]}}})",
        R"({"sprites": {"A": {"x": "0", "y": 0, "w": 10, "h": 10}}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(SpriteAtlas::FromJson(json, texture));
    }
}

TEST(SpriteAtlas, LoadNeedsThePngBesideTheJson) {
    test_support::TempDir temp;
    const auto dir = temp.Create();
    std::ofstream(dir / "ui.json") << R"({"sprites": {"White": {"x": 0, "y": 0, "w": 4, "h": 4}}})";

    test_support::LogCapture errors(test_support::LogCapture::ErrorsOnly());
    EXPECT_EQ(SpriteAtlas::Load(dir / "ui.json"), nullptr);
    ASSERT_EQ(errors.Count(LogLevel::Error), 1);
    EXPECT_TRUE(errors.HasContaining("ui.png"));

    ASSERT_TRUE(SavePngFile(dir / "ui.png", Image(4, 4, 4)));
    auto atlas = SpriteAtlas::Load(dir / "ui.json");
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas->GetSprite("White"), nullptr);
    // Still the one error of the first attempt: the second load of the same path succeeds, so the
    // earlier failure was not remembered.
    EXPECT_EQ(errors.Count(LogLevel::Error), 1);
}

}  // namespace
