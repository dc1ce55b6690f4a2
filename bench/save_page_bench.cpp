// The save screen drawing a page of three used slots: each slot's preview
// file read, its PNG decoded and the picture uploaded as the slot's texture
// (target: under 3 ms a page). The previews are 210 x 300 crops of a frame
// of her in the play room, as a save makes them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_context.h"
#include "bench_app.h"
#include "engine/platform/file_util.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "persistence/save_data.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_mode_panel.h"

namespace {

// A portrait crop of the frame, sampled down to the preview's size.
engine::Image PreviewOf(const engine::Image& frame) {
    engine::Image preview(210, 300, 3);
    const int cw = frame.width * 7 / 10, ch = cw * 14285 / 10000;
    const int x0 = (frame.width - cw) / 2, y0 = std::max(0, (frame.height - ch) / 2 - ch / 5);
    for (int y = 0; y < preview.height; ++y)
        for (int x = 0; x < preview.width; ++x) {
            const int sx = x0 + x * cw / preview.width;
            const int sy = std::min(frame.height - 1, y0 + y * ch / preview.height);
            const std::uint8_t* p = frame.Pixel(sx, sy);
            std::uint8_t* q = preview.Pixel(x, y);
            for (int c = 0; c < 3; ++c) q[c] = p[c];
        }
    return preview;
}

void BM_SavePageOfThreePreviews(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vornika-bench-save-page";
    auto app = BootBenchToPlay(dir.filename().string());
    if (!app) {
        state.SkipWithError("no offscreen GL context or no play screen");
        return;
    }
    GameContext& context = *app->context();
    auto frame = app->RunFrameAndCapture();
    SaveData* data = SaveData::Instance();
    if (!frame || !data || !data->saveData) {
        state.SkipWithError("no play screen");
        return;
    }
    for (int slot = 0; slot < 3; ++slot) {
        data->Save(SaveData::MakeSaveDataName(slot));
        auto bytes = SaveFileCodec::EncodePicture(PreviewOf(*frame));
        if (!bytes || !engine::WriteFileAtomic(dir / SaveData::MakeSaveImageName(slot), *bytes)) {
            state.SkipWithError("the previews were not written");
            return;
        }
    }
    context.HandleUIMessage("SaveLoadButton");
    auto* panel = context.savePanel ? context.savePanel->GetComponent<SaveModePanel>() : nullptr;
    if (!panel || panel->info.savePanelArray.size() != 3) {
        state.SkipWithError("no save panel");
        return;
    }

    for (auto _ : state) {
        panel->ShowCurrentPage(0, SaveData::MaxSaveSlotPage);
        // What the next drawing of the page does first: the pictures go to GL.
        for (const auto& slot : panel->info.savePanelArray) {
            const auto& texture = slot->GetChild(0)->GetComponent<engine::ui::Image>()->texture();
            if (!texture || texture->handle() == 0) state.SkipWithError("a preview was not shown");
        }
    }
    app.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SavePageOfThreePreviews)->Unit(benchmark::kMillisecond);

// One slot's share of that, without GL: the preview record decoded to its picture.
void BM_SlotPreviewDecode(benchmark::State& state) {
    engine::Image frame(540, 960, 3);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            std::uint8_t* p = frame.Pixel(x, y);
            p[0] = std::uint8_t(200 + (x * 7 + y) % 40);
            p[1] = std::uint8_t(150 + (y / 3) % 60);
            p[2] = std::uint8_t(x < 270 ? 220 : 90 + (x ^ y) % 30);
        }
    auto bytes = SaveFileCodec::EncodePicture(PreviewOf(frame));
    if (!bytes) {
        state.SkipWithError(bytes.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto picture = SaveFileCodec::DecodePicture(*bytes);
        if (!picture) state.SkipWithError(picture.error().c_str());
        benchmark::DoNotOptimize(picture);
    }
    state.counters["recordBytes"] = double(bytes->size());
}
BENCHMARK(BM_SlotPreviewDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
