// SceneReader: builds an object tree from its JSON description.
//
//   {"objects": [{"name": "Host", "active": true,
//                 "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//                 "components": [{"type": "Text", "text": "Hello"}],
//                 "children": [ ... ]}]}
//
// An object may name a model asset, "model": "Character/Girl 01" (a ".glb"):
// a copy of the model's tree becomes the object's first child, before the
// children the entry lists, so references can reach into it by path
// ("./Girl 01/Hips/Spine"). A model that does not load is logged and left out.
//
// Component settings are read by Component::Deserialize. References to other
// objects are object paths ("Host/Title Canvas/Version"), resolved when the
// whole tree exists; a path starting with "./" is relative to the object that
// carries the component. A reference that does not resolve is logged.
//
// Objects nest at most kMaxObjectDepth deep (a root is at depth 1): a deeper
// object is refused with a logged error, with its subtree. Scene and prefab
// files are parsed by ParseSceneJson, which refuses a file nested deeper than
// kMaxJsonDepth before anything walks it.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/scene/game_object.h"

namespace engine {

inline constexpr int kMaxObjectDepth = 64;
// An object level takes two JSON levels (the object and its "children"),
// component settings a few more.
inline constexpr int kMaxJsonDepth = 4 * kMaxObjectDepth;

// Parses the text of a scene or prefab file; an error names why it was refused
// ("is not valid JSON", "is nested deeper than 256 levels").
Result<nlohmann::json> ParseSceneJson(std::string_view text);

class SceneReader {
public:
    explicit SceneReader(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    // Builds detached roots (not yet in any scene, so no hooks run).
    std::vector<std::unique_ptr<GameObject>> Build(const nlohmann::json& document);
    // Builds one object description (prefabs).
    std::unique_ptr<GameObject> BuildObject(const nlohmann::json& description);
    // Resolves the references collected by Build; `extraRoots` are searched
    // after the new roots (objects that already exist in the world).
    void ResolveReferences(const std::vector<GameObject*>& roots);

    // The object whose component is being read.
    GameObject* current() const { return current_; }
    const std::string& sourceName() const { return sourceName_; }

    template <typename T>
    void Bind(Ref<T>& field, const nlohmann::json& value) {
        if (!value.is_string()) return;
        std::string path = value.get<std::string>();
        GameObject* base = current_;
        pending_.push_back([this, &field, path, base](const std::vector<GameObject*>& roots) {
            GameObject* object = Lookup(path, base, roots);
            if (!object) return;
            if constexpr (std::is_same_v<T, GameObject>) {
                field = Ref<GameObject>(object);
            } else {
                T* component = object->GetComponent<T>();
                if (!component) {
                    ReportMissing(path, "has no component of the expected type");
                    return;
                }
                field = Ref<T>(component);
            }
        });
    }

    template <typename T>
    void BindList(std::vector<Ref<T>>& field, const nlohmann::json& value) {
        if (!value.is_array()) return;
        field.assign(value.size(), Ref<T>());
        for (std::size_t i = 0; i < value.size(); ++i) Bind(field[i], value[i]);
    }

private:
    std::unique_ptr<GameObject> BuildAt(const nlohmann::json& description, int depth);
    void ReadObject(GameObject& object, const nlohmann::json& description, int depth);
    void AddModel(GameObject& object, const nlohmann::json& value);
    GameObject* Lookup(const std::string& path, GameObject* base, const std::vector<GameObject*>& roots);
    void ReportMissing(const std::string& path, const char* why);

    std::string sourceName_;
    GameObject* current_ = nullptr;
    std::vector<std::function<void(const std::vector<GameObject*>&)>> pending_;
    bool depthReported_ = false;
};

// Reads a vector from [x, y, z]; `fallback` when absent or malformed.
glm::vec3 ReadVec3(const nlohmann::json& value, glm::vec3 fallback);

}  // namespace engine
