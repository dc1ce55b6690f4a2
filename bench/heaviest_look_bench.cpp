// The play screen with the heaviest look the slot rules allow: for each of
// long hair, a one-piece that brings a collar, a hat that keeps the hair
// showing, glasses, earrings, a necklace, both bracelets, socks, heeled shoes
// and a background, the built row with the most triangles, put on through
// the item browser's rules.
// Measures the frame like play_frame_bench (main-thread CPU without drawing,
// the drawn frame's wall time at the phone sizes) and reports what the 3D
// scene then holds: "triangles" (every active mesh renderer's triangles) and
// "texture_MiB" (every distinct texture its materials sample, RGBA8 with a
// mip chain).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "bench_app.h"
#include "catalogue/style_db.h"
#include "character/model_handler.h"
#include "drawn_frames.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"

namespace {

struct SceneLoad {
    std::size_t triangles = 0;
    std::size_t textureBytes = 0;
};

SceneLoad MeasureScene() {
    SceneLoad load;
    std::set<const engine::Texture*> textures;
    for (const engine::MeshRenderer* renderer : engine::MeshRenderer::ActiveRenderers()) {
        if (renderer->mesh) load.triangles += renderer->mesh->indices.size() / 3;
        for (const auto& material : renderer->materials)
            for (const auto& [name, property] : material->textures())
                if (property.texture) textures.insert(property.texture.get());
    }
    for (const engine::Texture* texture : textures)
        load.textureBytes += std::size_t(texture->width()) * texture->height() * 4 * 4 / 3;
    return load;
}

std::size_t ModelTriangles(const ItemDB& row) {
    const std::string path = ModelHandler().LoadItemPath(row) + row.prefab_name;
    auto model = engine::Resources::Load<engine::ModelAsset>(path);
    std::size_t triangles = 0;
    if (model)
        for (const auto& mesh : model->meshes()) triangles += mesh->indices.size() / 3;
    return triangles;
}

// The built row of `type` with the most triangles among those `fits` takes.
template <typename Fits>
const ItemDB* Heaviest(const std::string& type, Fits fits) {
    const auto* rows = StyleDB::GetItemDBList(type);
    const ItemDB* best = nullptr;
    std::size_t most = 0;
    if (!rows) return nullptr;
    for (const ItemDB& row : *rows) {
        if (row.type != type || !fits(row)) continue;
        const std::size_t triangles = ModelTriangles(row);
        if (triangles > most) most = triangles, best = &row;
    }
    return best;
}

// The look's model names, for the benchmark's label.
std::string lookNames;

std::unique_ptr<VornikaApp> BootInHeaviestLook(const std::string& name, bool render, int width, int height) {
    auto app = BootBenchToPlay(name, render, width, height);
    if (!app) return nullptr;
    GameContext* context = app->context();

    auto any = [](const ItemDB&) { return true; };
    const ItemDB* look[] = {
        Heaviest("hair", any),
        Heaviest("onepiece",
                 [](const ItemDB& row) { return row.add_type_1 == "neck_kara" && row.add_index_1 >= 0; }),
        // A hat that leaves the hair on: the long hair is part of the load.
        Heaviest("hat", [](const ItemDB& row) { return row.add_index_1 != -2; }),
        Heaviest("glasses", any),
        Heaviest("earring", any),
        Heaviest("necklace", any),
        Heaviest("left_bracelet", any),
        Heaviest("right_bracelet", any),
        Heaviest("socks", any),
        Heaviest("shoes", [](const ItemDB& row) { return row.offset_y > 0.0f; }),
        Heaviest("bg", any),
    };
    lookNames.clear();
    for (const ItemDB* row : look) {
        if (!row) return nullptr;
        context->ItemButtonClicked(row->index, row->type);
        lookNames += (lookNames.empty() ? "" : " ") + row->prefab_name;
    }
    context->HandleUIMessage("ChangeLookAtLock");
    for (int i = 0; i < 10; ++i) app->RunFrame();
    return app;
}

void Report(benchmark::State& state) {
    const SceneLoad load = MeasureScene();
    state.counters["triangles"] = double(load.triangles);
    state.counters["texture_MiB"] = double(load.textureBytes) / (1024.0 * 1024.0);
}

void BM_HeaviestLookFrameMainThreadCpu(benchmark::State& state) {
    auto app = BootInHeaviestLook("vornika-bench-heaviest-cpu", false, 1080, 1920);
    if (!app) {
        state.SkipWithError("no play screen with the character in the heaviest look");
        return;
    }
    BuildUiDrawListEachFrame(app->engine());
    for (auto _ : state) app->RunFrame();
    state.SetLabel(lookNames);
    Report(state);
}
BENCHMARK(BM_HeaviestLookFrameMainThreadCpu)->Unit(benchmark::kMillisecond);

void BM_HeaviestLookFrameDrawnWallTime(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto app = BootInHeaviestLook("vornika-bench-heaviest-drawn", true, width, height);
    if (!app) {
        state.SkipWithError("no play screen with the character in the heaviest look (or no GL context)");
        return;
    }
    TimeDrawnFrames(state, app->engine());
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
    Report(state);
}
BENCHMARK(BM_HeaviestLookFrameDrawnWallTime)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
