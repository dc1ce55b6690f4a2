// Catalogue load: every table of the shipped catalogue parsed and sorted, as
// the title screen does once per run.
#include <benchmark/benchmark.h>

#include "catalogue/style_db.h"
#include "engine/resources/resources.h"

namespace {

void BM_LoadShippedCatalogue(benchmark::State& state) {
    engine::Resources::SetContentRoot(VORNIKA_CONTENT_ROOT);
    for (auto _ : state) {
        StyleDB::LoadDB();
        benchmark::DoNotOptimize(StyleDB::hairs);
    }
    StyleDB::UnloadDB();
}
BENCHMARK(BM_LoadShippedCatalogue)->Unit(benchmark::kMicrosecond);

}  // namespace
