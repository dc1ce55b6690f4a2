// CPU side of UI drawing: text layout and draw-list building, no GL.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/render/draw_list.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace {

using namespace engine;

// Loads the font once and shares it between calls. A failed load is kept as well: later calls
// return the same null without trying again, so callers must check.
std::shared_ptr<Font> DefaultFont() {
    static auto font = [] {
        auto f = Font::FromFile(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources/font/default.ttf");
        return f ? std::move(*f) : nullptr;
    }();
    return font;
}

void BM_TextLayoutKoreanEnglishParagraph(benchmark::State& state) {
    auto font = DefaultFont();
    if (!font) {
        state.SkipWithError("default font missing");
        return;
    }
    const std::string paragraph =
        "오늘의 스타일을 골라 보세요. 머리 모양, 옷, 신발과 액세서리를 바꾸고 사진을 찍어 저장할 수 있어요. "
        "Pick today's style: change the hair, clothes, shoes and accessories, then take a photo or a GIF and "
        "save the look to one of the ninety-nine slots. 마음에 드는 색을 팔레트에서 고르면 바로 바뀝니다.";
    TextStyle style;
    // The style takes a raw pointer; the local shared_ptr keeps the font alive through the loop.
    style.font = font.get();
    style.fontSize = 28;
    style.horizontal = HorizontalAlign::Center;
    TextLayout::Build(paragraph, {0, 0, 900, 600}, style);  // glyphs rasterised once, outside the loop
    for (auto _ : state) {
        TextLayout layout = TextLayout::Build(paragraph, {0, 0, 900, 600}, style);
        benchmark::DoNotOptimize(layout.quads().data());
    }
}
BENCHMARK(BM_TextLayoutKoreanEnglishParagraph);

// The 300 quads are 10 panels of 9, 180 icons and 30 fills.
void BM_DrawListBuild300Quads(benchmark::State& state) {
    Image pixels(256, 256, 4);
    auto texture = Texture::FromImage(pixels);
    Sprite panel = Sprite::FromTexture(texture, "Panel");
    // A border on all four sides is what cuts the panel into nine parts.
    panel.border = {40, 40, 40, 40};
    Sprite icon = Sprite::FromTexture(texture, "Icon");
    DrawList list;
    for (auto _ : state) {
        // Clearing at the start of a pass, not at the end, leaves the last build in the list for
        // the counters read after the loop.
        list.Clear();
        // A screen's worth: panels (9 quads each), a clipped grid of icons, solid fills.
        for (int i = 0; i < 10; ++i) list.AddNineSliced(panel, {20.0f, 100.0f * i, 1000, 90}, Color::White());
        list.PushClip({0, 300, 1080, 1620});
        // Ten columns by 18 rows: icon 179 falls in column 9, row 17, at x = 972 and y = 300 + 17
        // * 90 = 1830. With its height of 84 it ends at 1914, just above the clip's lower edge at
        // 1920.
        for (int i = 0; i < 180; ++i) {
            list.AddSprite(icon, {float(i % 10) * 108, 300.0f + float(i / 10) * 90, 100, 84});
        }
        list.PopClip();
        for (int i = 0; i < 30; ++i) list.AddRect({0, float(i) * 60, 1080, 4}, Color{1, 0.4f, 0.6f, 0.5f});
        benchmark::DoNotOptimize(list.vertices().data());
    }
    state.counters["quads"] = double(list.quadCount());
    state.counters["commands"] = double(list.commands().size());
}
BENCHMARK(BM_DrawListBuild300Quads);

}  // namespace
