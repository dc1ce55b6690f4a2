// World: every object that exists, and the per-frame walk over them.
//
// Frame order (run by FrameLoop::RunFrame): Start for new components, Update
// for all active components, routines, animation, LateUpdate, then
// end-of-frame routines, then deferred destruction. Each walk works on a
// snapshot of the components, so components added during a frame get their
// Start in the next one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene.h"

namespace engine {

class GameObject;
class Component;

class World {
public:
    static World& Get();

    Scene& activeScene();
    Scene& persistentScene() { return persistent_; }
    // Replaces the active scene (the old one is destroyed at once, with the
    // OnDisable/OnDestroy hooks of its components).
    void ReplaceActiveScene(std::unique_ptr<Scene> scene);
    // Moves a root object into the persistent scene.
    void DontDestroyOnLoad(GameObject* object);

    // Root or descendant by path in any scene, active scene first.
    GameObject* Find(std::string_view path);

    void UpdateComponents();
    // LateUpdate for every started, active component.
    void LateUpdateComponents();
    void FlushDestroyed();
    void QueueDestroy(GameObject* object);
    void QueueDestroy(Component* component);

    // Destroys every object and scene (tests, shutdown).
    void Clear();

    template <typename F>
    void ForEachRoot(F&& f) {
        for (auto& root : persistent_.roots()) f(root.get());
        if (active_)
            for (auto& root : active_->roots()) f(root.get());
    }

private:
    World();
    void DestroyNow(GameObject* object);
    void RunEndOfLife(GameObject* object);
    Scene persistent_{"DontDestroyOnLoad"};
    std::unique_ptr<Scene> active_;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<Ref<Component>> frameComponents_;  // the snapshot of this frame's update walk
};

}  // namespace engine
