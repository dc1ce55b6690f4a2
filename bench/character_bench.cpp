// The character made and dressed: the prefab instantiated (the body model
// copied, the rig bound) and the default look put on (models attached under
// their bones, textures and colours applied, every part synced to the pose),
// as the play scene does each time it loads. The shipped character when the
// build has her, else the test stand-ins (the label says which).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "camera/camera_components.h"
#include "character/character_models.h"
#include "engine/engine.h"
#include "engine/scene/world.h"

namespace {

namespace fs = std::filesystem;

struct CharacterContent {
    fs::path root;
    bool shipped = false;
    ~CharacterContent() {
        if (!shipped) fs::remove_all(root);
    }
};

CharacterContent PrepareContent() {
    CharacterContent content;
    content.shipped = fs::exists(fs::path(VORNIKA_CONTENT_ROOT) / "Resources/Character/Girl 01.glb");
    if (content.shipped) {
        content.root = VORNIKA_CONTENT_ROOT;
        return content;
    }
    content.root = fs::temp_directory_path() / ("vornika-character-bench-" + std::to_string(::getpid()));
    fs::remove_all(content.root);
    fs::create_directories(content.root / "Resources");
    fs::copy(fs::path(VORNIKA_CONTENT_ROOT) / "Resources/DB", content.root / "Resources/DB");
    character_test::WriteFixtureContent(content.root);
    return content;
}

void BM_MakeHerAndPutOnTheDefaultLook(benchmark::State& state) {
    const CharacterContent content = PrepareContent();
    engine::EngineSettings settings;
    settings.contentRoot = content.root;
    auto engine = engine::Engine::Create(std::move(settings));
    // The prefab carries the camera components too, as the app registers them.
    RegisterCharacterComponents();
    RegisterCameraComponents();
    StyleDB::LoadDB();
    engine::GameObject::Create("BG_Loc");
    auto prefab = engine::Resources::Load<engine::Prefab>("Character/Girl 01");
    if (!prefab) {
        state.SkipWithError("no Character/Girl 01 prefab");
        return;
    }
    character_test::RecordLook look;
    for (auto _ : state) {
        engine::GameObject* girl = prefab->Instantiate();
        auto* handler = girl->GetComponent<ModelHandler>();
        handler->SetLookStore([&look]() -> LookStore* { return &look; });
        handler->SetDefaultItem();
        benchmark::DoNotOptimize(handler->currentItem);
        state.PauseTiming();
        engine::GameObject::Destroy(girl);
        engine::World::Get().FlushDestroyed();
        look = character_test::RecordLook{};
        state.ResumeTiming();
    }
    state.SetLabel(content.shipped ? "shipped character" : "stand-in character");
    engine.reset();
    StyleDB::UnloadDB();
}
BENCHMARK(BM_MakeHerAndPutOnTheDefaultLook)->Unit(benchmark::kMillisecond);

}  // namespace
