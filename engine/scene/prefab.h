// Prefab: an object tree described in JSON (the object format of scene
// files), loaded as an asset ("Character/Girl 01" -> "Character/Girl 01.prefab.json")
// and instantiated into the active scene.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"

namespace engine {

class GameObject;

class Prefab : public Asset {
public:
    nlohmann::json description;

    // Builds a copy under `parent` (or as a root of the active scene).
    GameObject* Instantiate(GameObject* parent = nullptr) const;

    static void RegisterLoader();
};

}  // namespace engine
