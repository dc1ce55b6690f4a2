// Component: behaviour attached to a GameObject.
//
// Hooks, in order of life (called by the object tree and the frame loop):
//   Awake      once, when the component first finds its object active
//   OnEnable   each time it becomes active and enabled
//   Start      once, before its first Update
//   Update     every frame while active and enabled
//   LateUpdate every frame after animation, while active and enabled (what
//              follows animated objects: cameras, attachments)
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, at the end of the frame in which it was destroyed
// Components that scene files create register a factory (ComponentRegistry)
// and read their settings in Deserialize. Components that templates copy
// implement Clone and RemapReferences.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ref.h"

namespace engine {

class GameObject;
class Transform;
class SceneReader;
class ObjectMap;
class Routine;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    // Destroyed this frame (deleted at its end).
    bool isDestroyed() const { return destroyed_; }
    void SetEnabled(bool enabled);
    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;

    // Routines run while this component lives; they end with it.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Reads the component's settings from a scene file; references to other
    // objects are bound through `reader` once the whole scene exists.
    virtual void Deserialize(const nlohmann::json& data, SceneReader& reader) {}

    // Copy for GameObject::Instantiate; nullptr means "not copied".
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // After a copy: point references into the copied tree at the copies.
    virtual void RemapReferences(const ObjectMap& map) {}

    // Named operations that scene bindings may call ("HandleUIMessage" with
    // a message string, ...). Answers false when the operation is unknown.
    virtual bool Invoke(std::string_view operation, const nlohmann::json& argument) { return false; }

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
