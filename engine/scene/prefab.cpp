#include "engine/scene/prefab.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/platform/file_util.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/world.h"

namespace engine {

void Prefab::RegisterLoader() {
    Resources::RegisterLoader<Prefab>(
        {".prefab.json"}, [](const std::filesystem::path& file) -> std::shared_ptr<Asset> {
            auto text = ReadFileText(file);
            if (!text) return nullptr;
            auto document = nlohmann::json::parse(*text, nullptr, false);
            if (!document.is_object()) {
                Log::Error(fmt::format("prefab {} is not a JSON object", file.string()));
                return nullptr;
            }
            auto prefab = std::make_shared<Prefab>();
            prefab->description = std::move(document);
            return prefab;
        });
}

GameObject* Prefab::Instantiate(GameObject* parent) const {
    SceneReader reader(path());
    auto object = reader.BuildObject(description);
    if (!object) return nullptr;
    GameObject* raw = object.get();
    reader.ResolveReferences({raw});
    object.release();  // adopted by `parent`, or by the active scene as a root
    raw->SetParent(parent, KeepWorld::No);
    return raw;
}

}  // namespace engine
