// Save-file encoding: the working look written and read back (target: under
// 50 µs in memory), the same through an atomic file replace, and the slot
// preview picture record.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "character/save_context.h"
#include "engine/platform/file_util.h"
#include "persistence/save_file_codec.h"

namespace {

// Fills every equipment slot, so that encoding handles a complete look and not a mostly empty one.
// Ids differ from slot to slot, and the varying colour channels cycle from 0 to 0.9 in steps of
// 0.1.
SaveContext FullLook() {
    SaveContext look;
    for (int i = 0; i < kEquipSlotCount; ++i) {
        look.itemStates[i] = ItemState(100 + i, "eyeshadow_color");
        look.itemStates[i].color1 = {0.1f * (i % 10), 0.5f, 0.25f, 1.0f};
        look.itemStates[i].color2 = {1.0f, 0.5f, 0.1f * (i % 10), 1.0f};
    }
    look.cameraPosition = {0.0f, 1.3f, -3.0f};
    look.cameraRotation = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
    look.hairPaletteIndex = 3;
    return look;
}

// Times a full round trip in memory, with the look built once outside the loop.
void BM_LookEncodeDecode(benchmark::State& state) {
    const SaveContext look = FullLook();
    for (auto _ : state) {
        auto bytes = SaveFileCodec::EncodeSaveContext(look);
        auto read = SaveFileCodec::DecodeSaveContext(bytes);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    // Counts the encoded size once per iteration, although each iteration both writes and reads
    // that many bytes. The extra encode here runs after the timing.
    state.SetBytesProcessed(state.iterations() * SaveFileCodec::EncodeSaveContext(look).size());
}
BENCHMARK(BM_LookEncodeDecode);

void BM_LookFileWriteRead(benchmark::State& state) {
    const SaveContext look = FullLook();
    const auto dir = std::filesystem::temp_directory_path() / "vornika-save-file-bench";
    const auto path = dir / "SaveData.dat";
    for (auto _ : state) {
        if (!engine::WriteFileAtomic(path, SaveFileCodec::EncodeSaveContext(look)))
            state.SkipWithError("write");
        auto bytes = engine::ReadFileBytes(path);
        // A file that couldn't be read is passed on as empty input, so the decoder is still called
        // and its result is checked below.
        auto read = SaveFileCodec::DecodeSaveContext(bytes.value_or(std::vector<std::uint8_t>{}));
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LookFileWriteRead)->Unit(benchmark::kMicrosecond);

// Encodes and decodes a 210 x 300 picture with four channels, the alpha opaque throughout.
void BM_PreviewEncodeDecode(benchmark::State& state) {
    engine::Image preview(210, 300, 4);
    for (int y = 0; y < preview.height; ++y) {
        for (int x = 0; x < preview.width; ++x) {
            auto* p = preview.Pixel(x, y);
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            // The cast keeps the low 8 bits, so the values wrap and form a busy pattern: x = 209,
            // y = 299 gives 62491 >> 4 = 3905, stored as 65. A flat picture would compress far too
            // easily to be a fair load.
            p[2] = std::uint8_t((x * y) >> 4);
            p[3] = 255;
        }
    }
    for (auto _ : state) {
        auto bytes = SaveFileCodec::EncodePicture(preview);
        if (!bytes) state.SkipWithError(bytes.error().c_str());
        auto read = SaveFileCodec::DecodePicture(*bytes);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_PreviewEncodeDecode)->Unit(benchmark::kMicrosecond);

// Encodes once before the loop, so only decoding is timed. Here alpha varies like the other
// channels.
void BM_PreviewDecode(benchmark::State& state) {
    engine::Image preview(210, 300, 4);
    // The product is taken before the shift and the cast wraps it: i = 100 gives 3100 >> 3 = 387,
    // stored as 131.
    for (std::size_t i = 0; i < preview.pixels.size(); ++i) preview.pixels[i] = std::uint8_t(i * 31 >> 3);
    auto bytes = SaveFileCodec::EncodePicture(preview);
    for (auto _ : state) {
        auto read = SaveFileCodec::DecodePicture(*bytes);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_PreviewDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
