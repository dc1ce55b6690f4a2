// GameObject: a named node of the object tree, owning its children and its
// components. Roots belong to a Scene; every object of a scene is reachable
// by path ("Host/Title Canvas/Version").
//
// Structural rules: destruction is deferred to the end of the frame. A
// destroyed object is marked at once (Find, GetComponent and the frame walk
// skip it); its OnDisable/OnDestroy hooks run and it is deleted when the frame
// ends, so pointers taken during a frame stay valid until then. Use Ref<T> to
// hold on longer.
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

namespace engine {

class Scene;

enum class IncludeInactive { No, Yes };

// Old object -> copy, for Component::RemapReferences after Instantiate.
class ObjectMap {
public:
    void Add(const GameObject* original, GameObject* copy) { objects_[original] = copy; }
    void Add(const Component* original, Component* copy) { components_[original] = copy; }
    GameObject* Map(GameObject* original) const;
    Component* Map(Component* original) const;
    template <typename T>
    Ref<T> Map(const Ref<T>& original) const {
        T* object = original.get();
        if (!object) return {};
        if constexpr (std::is_base_of_v<Component, T>) {
            return Ref<T>(static_cast<T*>(Map(static_cast<Component*>(object))));
        } else {
            return Ref<T>(Map(static_cast<GameObject*>(object)));
        }
    }

private:
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates a root object in the active scene, or a child of `parent`.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    // Deep copy of `original` (components that implement Clone) under `parent`
    // (or as a root of the active scene). The copy keeps the original's local
    // placement and its active flag.
    static GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Marks now; runs the end-of-life hooks and deletes at the end of the frame.
    static void Destroy(GameObject* object);
    static void Destroy(Component* component);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string Path() const;  // "Root/Child/Leaf"

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int index) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Moves this object under `newParent` (nullptr: a root of its scene).
    void SetParent(GameObject* newParent, KeepWorld keepWorld = KeepWorld::Yes);
    // Descendant by name or by a "/"-separated path of names; active or not.
    GameObject* Find(std::string_view path) const;
    // Any descendant with this name, depth first.
    GameObject* FindDeep(std::string_view name) const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool isDestroyed() const { return destroyed_; }

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>,
                      "AddComponent<T>: T must derive from engine::Component");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    Component* AttachComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) found.push_back(t);
        }
        return found;
    }
    // This object first, then its descendants depth first.
    template <typename T>
    T* GetComponentInChildren(IncludeInactive includeInactive = IncludeInactive::No) const {
        if (includeInactive == IncludeInactive::No && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_) {
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(IncludeInactive includeInactive = IncludeInactive::No) const {
        std::vector<T*> found;
        CollectInChildren<T>(found, includeInactive);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class World;
    friend class SceneReader;

    template <typename T>
    void CollectInChildren(std::vector<T*>& found, IncludeInactive includeInactive) const {
        if (includeInactive == IncludeInactive::No && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>()) found.push_back(t);
        for (auto& child : children_) child->CollectInChildren<T>(found, includeInactive);
    }

    void PropagateActivation(bool becameActive);
    void SetSceneRecursive(Scene* scene);
    void MarkDestroyed();
    std::unique_ptr<GameObject> DetachFromParent();

    std::string name_;
    Transform transform_;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
};

}  // namespace engine
