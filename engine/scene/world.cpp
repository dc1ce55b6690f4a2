/*
 * Owns the active and the persistent scene, runs the component hooks each frame and carries out
 * destruction. UpdateComponents takes a snapshot of the active components, and
 * LateUpdateComponents reuses it later in the frame. Destroy requests wait in queues until
 * FlushDestroyed, while replacing a scene or clearing the world destroys at once. Hooks can change
 * the object tree, so the walks that call them mostly run over copied lists and check each entry
 * again.
 */
#include "engine/scene/world.h"

#include <algorithm>

#include "engine/scene/game_object.h"

namespace engine {
namespace {

// Adds an object's components before those of its children. An inactive object ends the walk for
// its whole subtree.
void CollectComponents(GameObject* object, std::vector<Ref<Component>>& out) {
    if (!object->activeInHierarchy()) return;
    for (auto& component : object->components()) out.emplace_back(component.get());
    for (auto& child : object->children()) CollectComponents(child.get(), out);
}

}  // namespace

World& World::Get() {
    static World world;
    return world;
}

World::World() : active_(std::make_unique<Scene>("Untitled")) {}

Scene& World::activeScene() {
    return *active_;
}

// The new scene is installed before the old one is torn down, so a Find made from an OnDestroy
// hook already searches the new scene.
void World::ReplaceActiveScene(std::unique_ptr<Scene> scene) {
    std::unique_ptr<Scene> old = std::move(active_);
    active_ = std::move(scene);
    if (old) {
        std::vector<GameObject*> roots;
        // Copied because DestroyNow detaches each root, which would change the list being walked.
        for (auto& root : old->roots()) roots.push_back(root.get());
        for (auto* root : roots) {
            root->MarkDestroyed();
            DestroyNow(root);
        }
    }
    // All roots learn their scene before any of them is activated. The second copy of the root
    // list protects the loop from hooks that add or remove roots.
    for (auto& root : active_->roots()) root->SetSceneRecursive(active_.get());
    std::vector<GameObject*> roots;
    for (auto& root : active_->roots()) roots.push_back(root.get());
    for (auto* root : roots)
        if (root->activeInHierarchy()) root->PropagateActivation(true);
}

// Climbs to the root first, so passing a child moves its entire tree. An object that belongs to no
// scene is left alone.
void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    while (object->parent()) object = object->parent();
    if (object->scene() == &persistent_) return;
    auto owned = object->scene() ? object->scene()->TakeRoot(object) : nullptr;
    if (!owned) return;
    persistent_.AddRoot(std::move(owned));
    object->SetSceneRecursive(&persistent_);
}

GameObject* World::Find(std::string_view path) {
    if (auto* found = active_->Find(path)) return found;
    return persistent_.Find(path);
}

// Runs in two passes, so every Start in the snapshot comes before the first Update. Each pass
// checks the component again, since an earlier hook may have destroyed or disabled it.
void World::UpdateComponents() {
    std::vector<Ref<Component>>& snapshot = frameComponents_;
    snapshot.clear();
    ForEachRoot([&](GameObject* root) { CollectComponents(root, snapshot); });
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c || c->destroyed_ || !c->isActiveAndEnabled() || c->started_) continue;
        // Set before the call, so Start is not run a second time.
        c->started_ = true;
        c->Start();
    }
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c || c->destroyed_ || !c->started_ || !c->isActiveAndEnabled()) continue;
        c->Update();
    }
}

void World::LateUpdateComponents() {
    // The components of this frame's update walk: a component made since
    // gets its first LateUpdate after its first Update.
    for (auto& ref : frameComponents_) {
        Component* c = ref.get();
        if (!c || c->destroyed_ || !c->started_ || !c->isActiveAndEnabled()) continue;
        c->LateUpdate();
    }
}

void World::QueueDestroy(GameObject* object) {
    destroyObjects_.emplace_back(object);
}
void World::QueueDestroy(Component* component) {
    destroyComponents_.emplace_back(component);
}

// The hooks run while the object is still linked to its parent; only then is it detached and
// freed.
void World::DestroyNow(GameObject* object) {
    RunEndOfLife(object);
    std::unique_ptr<GameObject> owned = object->DetachFromParent();
    owned.reset();
}

// For a parent P with a child C the order is P OnDisable, C OnDisable, C OnDestroy, P OnDestroy.
// OnDisable runs only where an enable is still open, and OnDestroy only for components that were
// awoken.
void World::RunEndOfLife(GameObject* object) {
    for (auto& component : object->components()) {
        Component* c = component.get();
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    std::vector<GameObject*> children;
    for (auto& child : object->children()) children.push_back(child.get());
    for (auto* child : children) RunEndOfLife(child);
    for (auto& component : object->components()) {
        Component* c = component.get();
        c->StopAllRoutines();
        if (c->awoken_) c->OnDestroy();
    }
}

void World::FlushDestroyed() {
    // Destruction hooks may destroy more; loop until the queues are empty.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // Taking the queue into a local lets hooks queue more destruction without disturbing this
        // loop; the outer loop picks that up.
        auto components = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& ref : components) {
            Component* c = ref.get();
            if (!c) continue;
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            c->StopAllRoutines();
            if (c->awoken_) c->OnDestroy();
            auto& list = c->gameObject_->components_;
            // Erasing the owning pointer frees the component, so c must not be used after this.
            std::erase_if(list, [c](auto& owned) { return owned.get() == c; });
        }
        auto objects = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& ref : objects) {
            if (GameObject* object = ref.get()) DestroyNow(object);
        }
    }
}

void World::Clear() {
    std::vector<GameObject*> roots;
    ForEachRoot([&](GameObject* root) { roots.push_back(root); });
    for (auto* root : roots) {
        root->MarkDestroyed();
        DestroyNow(root);
    }
    // Emptied after the roots are gone, because their destruction hooks may have queued more.
    destroyObjects_.clear();
    destroyComponents_.clear();
    frameComponents_.clear();
    // A fresh empty scene keeps active_ non-null for activeScene and Find.
    active_ = std::make_unique<Scene>("Untitled");
}

}  // namespace engine
