/*
 * Turns parsed JSON into a detached tree of GameObjects in two phases. Build walks the description
 * recursively through BuildAt and ReadObject, and components that call Bind while being
 * deserialized queue their references instead of looking them up. ResolveReferences then runs the
 * queue once the whole tree exists. Bad input is mostly logged and skipped piece by piece, so one
 * broken entry does not stop the rest from loading.
 */
#include "engine/scene/scene_reader.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/resources/gltf_model.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"

namespace engine {

// All or nothing: [1, 2] and [1, "a", 3] both give the whole fallback, not a partly read vector.
// Integers are accepted as well as fractions.
glm::vec3 ReadVec3(const nlohmann::json& value, glm::vec3 fallback) {
    if (!value.is_array() || value.size() != 3) return fallback;
    for (auto& v : value)
        if (!v.is_number()) return fallback;
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

Result<nlohmann::json> ParseSceneJson(std::string_view text) {
    // The parser itself does not recurse; values past the limit are dropped
    // as they are read and the whole text is refused.
    bool tooDeep = false;
    // Returning false from the callback only discards a value and parsing goes on, so the flag has
    // to remember that the limit was passed. With exceptions off, a syntax error comes back as a
    // discarded document.
    auto document = nlohmann::json::parse(
        text,
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth <= kMaxJsonDepth) return true;
            tooDeep = true;
            return false;
        },
        /*allow_exceptions=*/false);
    // Tested before the validity check, so a text that passed the limit is reported as too deep
    // even if it is also malformed.
    if (tooDeep) return Error{fmt::format("is nested deeper than {} levels", kMaxJsonDepth)};
    if (document.is_discarded()) return Error{"is not valid JSON"};
    return document;
}

// An entry that cannot be built is left out and the others keep their order. A document without an
// "objects" array gives an empty list.
std::vector<std::unique_ptr<GameObject>> SceneReader::Build(const nlohmann::json& document) {
    std::vector<std::unique_ptr<GameObject>> roots;
    const nlohmann::json* objects = nullptr;
    if (document.is_object() && document.contains("objects")) objects = &document["objects"];
    if (!objects || !objects->is_array()) {
        Log::Error(fmt::format("scene {}: expected an object with an \"objects\" array", sourceName_));
        return roots;
    }
    for (auto& description : *objects) {
        if (auto object = BuildAt(description, 1)) roots.push_back(std::move(object));
    }
    return roots;
}

std::unique_ptr<GameObject> SceneReader::BuildObject(const nlohmann::json& description) {
    return BuildAt(description, 1);
}

// Returns null for a refused description, which callers skip. With a limit of 64, an object at
// depth 64 is built and its children, at depth 65, are refused. depthReported_ keeps this to one
// log line per reader, however many objects are too deep.
std::unique_ptr<GameObject> SceneReader::BuildAt(const nlohmann::json& description, int depth) {
    if (depth > kMaxObjectDepth) {
        if (!depthReported_)
            Log::Error(fmt::format("scene {}: objects nest deeper than {}; the deeper ones are left out",
                                   sourceName_, kMaxObjectDepth));
        depthReported_ = true;
        return nullptr;
    }
    if (!description.is_object()) {
        Log::Error(fmt::format("scene {}: an object description is not a JSON object", sourceName_));
        return nullptr;
    }
    std::string name = "GameObject";
    if (auto it = description.find("name"); it != description.end()) {
        if (it->is_string())
            name = it->get<std::string>();
        else
            Log::Error(fmt::format("scene {}: an object name is not a string", sourceName_));
    }
    auto object = std::make_unique<GameObject>(std::move(name));
    ReadObject(*object, description, depth);
    return object;
}

// Fills the object in a fixed order: transform, model, components, children. Components are
// therefore read before the listed children exist, which is why Bind defers its lookups.
void SceneReader::ReadObject(GameObject& object, const nlohmann::json& description, int depth) {
    if (auto it = description.find("active"); it != description.end() && it->is_boolean())
        object.SetActive(it->get<bool>());
    auto& transform = object.transform();
    // A missing key yields a JSON null, which ReadVec3 rejects, so the object keeps the position
    // it already has. Scale works the same way.
    transform.SetLocalPosition(
        ReadVec3(description.value("position", nlohmann::json()), transform.localPosition()));
    if (description.contains("rotation"))
        transform.SetLocalRotation(Transform::FromEulerDegrees(ReadVec3(description["rotation"], {0, 0, 0})));
    transform.SetLocalScale(ReadVec3(description.value("scale", nlohmann::json()), transform.localScale()));

    if (auto it = description.find("model"); it != description.end()) AddModel(object, *it);

    if (auto it = description.find("components"); it != description.end() && it->is_array()) {
        for (auto& data : *it) {
            if (!data.is_object() || !data.contains("type") || !data["type"].is_string()) {
                Log::Error(fmt::format("scene {}: component of {} has no type", sourceName_, object.name()));
                continue;
            }
            std::string type = data["type"].get<std::string>();
            auto component = ComponentRegistry::Create(type);
            if (!component) {
                Log::Error(fmt::format("scene {}: unknown component type {} on {}", sourceName_, type,
                                       object.name()));
                continue;
            }
            if (auto enabled = data.find("enabled"); enabled != data.end() && enabled->is_boolean())
                component->SetEnabled(enabled->get<bool>());
            // The raw pointer is needed because ownership has passed to the object. The enabled
            // flag is set before attaching, and the settings are read afterwards.
            Component* raw = object.AttachComponent(std::move(component));
            // Bind captures current_ as the base for "./" paths, so it must point at this object
            // for the whole of Deserialize.
            current_ = &object;
            try {
                raw->Deserialize(data, *this);
            } catch (const nlohmann::json::exception& e) {
                // The component stays attached with whatever it had read before the exception, and
                // the next component is still processed.
                Log::Error(fmt::format("scene {}: bad settings for {} on {}: {}", sourceName_, type,
                                       object.name(), e.what()));
            }
            current_ = nullptr;
        }
    }
    if (auto it = description.find("children"); it != description.end() && it->is_array()) {
        for (auto& childDescription : *it) {
            auto child = BuildAt(childDescription, depth + 1);
            if (!child) continue;
            GameObject* raw = child.release();
            // Detached trees: adopting a detached child runs no hooks.
            raw->SetParent(&object, KeepWorld::No);
        }
    }
}

// Instantiates the model's tree under the object, so the loaded asset itself stays untouched. A
// bad value or a failed load is logged and the object goes on without a model.
void SceneReader::AddModel(GameObject& object, const nlohmann::json& value) {
    if (!value.is_string()) {
        Log::Error(
            fmt::format("scene {}: the model of {} is not a resource path", sourceName_, object.name()));
        return;
    }
    const std::string path = value.get<std::string>();
    auto model = Resources::Load<ModelAsset>(path);
    if (!model) {
        Log::Error(fmt::format("scene {}: model {} of {} not found", sourceName_, path, object.name()));
        return;
    }
    // `object` is still detached, so the copy joins it without any hooks.
    GameObject::Instantiate(model->root(), &object);
}

// Tries the given roots first, then the world. "Host/Title Canvas/Version" splits at the first
// slash into the root name "Host" and the rest, "Title Canvas/Version", which is searched below
// that root. If several roots share the name, the search goes on until one of them contains the
// rest.
GameObject* SceneReader::Lookup(const std::string& path, GameObject* base,
                                const std::vector<GameObject*>& roots) {
    // A relative path is searched only below the base object; on failure it does not fall back to
    // the roots or the world.
    if (path.rfind("./", 0) == 0) {
        if (base) {
            if (auto* found = base->Find(path.substr(2))) return found;
        }
        ReportMissing(path, "not found");
        return nullptr;
    }
    if (path == "." && base) return base;
    auto slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (GameObject* root : roots) {
        if (root->name() != first) continue;
        if (slash == std::string::npos) return root;
        if (auto* found = root->Find(std::string_view(path).substr(slash + 1))) return found;
    }
    if (auto* found = World::Get().Find(path)) return found;
    ReportMissing(path, "not found");
    return nullptr;
}

void SceneReader::ReportMissing(const std::string& path, const char* why) {
    Log::Error(fmt::format("scene {}: reference {} {}", sourceName_, path, why));
}

// Each queued callback holds a reference to a component field and a pointer to this reader, so
// both must still be alive and in place here. The queue is moved out first, so every reference is
// resolved once and a second call finds nothing to do.
void SceneReader::ResolveReferences(const std::vector<GameObject*>& roots) {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& resolve : pending) resolve(roots);
}

}  // namespace engine
