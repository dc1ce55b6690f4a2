// Prefab: an object tree described in JSON (the object format of scene
// files), loaded as an asset ("Character/Girl 01" -> "Character/Girl 01.prefab.json")
// and instantiated into the active scene.
//
// Scene and prefab files include prefabs by path: an object entry
//
//   {"prefab": "prefabs/InGame/Item Panel"}
//
// stands for the object that <root>/Resources/prefabs/InGame/Item Panel.prefab.json
// describes, as if written in its place. The entry may also set "name",
// "active", "position", "rotation" or "scale", which replace the prefab's own.
// A path that leaves the content root, a missing or broken prefab, an include
// cycle and objects nested deeper than kMaxObjectDepth (counted through the
// includes) refuse the whole file with an error naming the include.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/result.h"
#include "engine/resources/resources.h"

namespace engine {

class GameObject;

class Prefab : public Asset {
public:
    nlohmann::json description;  // includes already replaced

    // Builds a copy under `parent` (or as a root of the active scene).
    GameObject* Instantiate(GameObject* parent = nullptr) const;

    static void RegisterLoader();
};

// Replaces every include in a scene document ({"objects": [...]}) or, with
// ObjectFile::Yes, in one object description. Reads files only (no asset
// cache), so scene loads call it on their worker thread.
enum class ObjectFile { No, Yes };
Status ExpandPrefabIncludes(nlohmann::json& document, ObjectFile kind);

// Reads, parses (ParseSceneJson) and expands a scene or prefab file. The
// error says what is wrong, without the file's name.
Result<nlohmann::json> ReadSceneFile(const std::filesystem::path& file, ObjectFile kind);

}  // namespace engine
