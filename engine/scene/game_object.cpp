/*
 * Builds, copies, moves, activates and destroys the object tree. Each attached object is owned by
 * its parent's children_ or by its scene's roots, and moves hand that unique_ptr over. Whether
 * hooks run depends on activeInHierarchy, which is false for a tree without a scene, so trees can
 * be assembled silently and woken when attached. Destroy only marks objects and queues them with
 * the World.
 */
#include "engine/scene/game_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/world.h"

namespace engine {

// An object outside the copied tree maps to itself, so a copy's reference to it keeps its target.
GameObject* ObjectMap::Map(GameObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? original : it->second;
}

Component* ObjectMap::Map(Component* original) const {
    auto it = components_.find(original);
    return it == components_.end() ? original : it->second;
}

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // Children first, then components, so a component's destructor never
    // sees a half-deleted subtree.
    children_.clear();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = object.get();
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(object));
        // A new object has no components yet, so no hooks have to run here.
        raw->SetSceneRecursive(parent->scene_);
    } else {
        Scene& scene = World::Get().activeScene();
        // AddRoot only stores the object, so its scene pointer is set here.
        raw->scene_ = &scene;
        scene.AddRoot(std::move(object));
    }
    return raw;
}

namespace {

// Copies depth first into a tree that has no scene, so AttachComponent runs no hooks. The map
// collects old and new pointers, and clonedComponents lists what needs remapping later.
std::unique_ptr<GameObject> CloneTree(const GameObject& original, ObjectMap& map,
                                      std::vector<Component*>& clonedComponents) {
    auto copy = std::make_unique<GameObject>(original.name());
    map.Add(&original, copy.get());
    copy->SetActive(original.activeSelf());  // detached: no hooks run yet
    copy->transform().SetLocalPosition(original.transform().localPosition());
    copy->transform().SetLocalRotation(original.transform().localRotation());
    copy->transform().SetLocalScale(original.transform().localScale());
    for (auto& component : original.components()) {
        if (component->isDestroyed()) continue;
        auto clone = component->Clone();
        // A component whose Clone gives null is left out of the copy and the map, so
        // ObjectMap::Map returns the original for it.
        if (!clone) continue;
        map.Add(component.get(), clone.get());
        clonedComponents.push_back(copy->AttachComponent(std::move(clone)));
    }
    for (auto& child : original.children()) {
        if (child->isDestroyed()) continue;
        auto childCopy = CloneTree(*child, map, clonedComponents);
        // The child has neither parent nor scene, so SetParent wraps the raw pointer in a new
        // unique_ptr. The release below must follow, or two owners would delete it. KeepWorld::No
        // preserves the copied local placement.
        childCopy->SetParent(copy.get(), KeepWorld::No);
        childCopy.release();  // now owned by `copy`
    }
    return copy;
}

}  // namespace

GameObject* GameObject::Instantiate(const GameObject& original, GameObject* parent) {
    ObjectMap map;
    std::vector<Component*> cloned;
    auto copy = CloneTree(original, map, cloned);
    // Remapping waits until the whole tree is cloned, so references to later siblings are found
    // too, and comes before attaching, so Awake and OnEnable already see the copies.
    for (auto* component : cloned) component->RemapReferences(map);
    GameObject* raw = copy.get();
    // Attaching to the live tree runs Awake/OnEnable when the copy is active.
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(copy));
        raw->SetSceneRecursive(parent->scene_);
    } else {
        Scene& scene = World::Get().activeScene();
        scene.AddRoot(std::move(copy));
        raw->SetSceneRecursive(&scene);
    }
    if (raw->activeInHierarchy()) raw->PropagateActivation(true);
    return raw;
}

void GameObject::Destroy(GameObject* object) {
    // An object already marked is not queued again; this includes a child whose ancestor was
    // destroyed first.
    if (!object || object->destroyed_) return;
    object->MarkDestroyed();
    World::Get().QueueDestroy(object);
}

void GameObject::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    component->destroyed_ = true;
    World::Get().QueueDestroy(component);
}

// Marks the whole subtree, which makes activeInHierarchy false for it at once. enableCalled_ is
// left alone, so it still records which components are owed an OnDisable.
void GameObject::MarkDestroyed() {
    destroyed_ = true;
    for (auto& component : components_) component->destroyed_ = true;
    for (auto& child : children_) child->MarkDestroyed();
}

std::string GameObject::Path() const {
    if (!parent_) return name_;
    return parent_->Path() + "/" + name_;
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

// Needs every object up to the root to be switched on and not destroyed, and the root to have a
// scene.
bool GameObject::activeInHierarchy() const {
    if (!activeSelf_ || destroyed_) return false;
    if (parent_) return parent_->activeInHierarchy();
    return scene_ != nullptr;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Hooks run only when the effective state changes: under an inactive parent, switching a child
    // on changes its own flag and nothing else.
    bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    bool isActive = activeInHierarchy();
    if (wasActive != isActive) PropagateActivation(isActive);
}

void GameObject::PropagateActivation(bool becameActive) {
    // Hooks may add components or children; walk by index and re-check.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Destroyed components are not woken, but on deactivation they still get the OnDisable
        // that matches an earlier OnEnable.
        if (c->destroyed_ && becameActive) continue;
        if (becameActive) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            // Checked after Awake, which may have disabled the component, deactivated the object
            // or already caused OnEnable.
            if (c->enabled_ && !c->enableCalled_ && activeInHierarchy()) {
                c->enableCalled_ = true;
                c->OnEnable();
            }
        } else if (c->enableCalled_) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
    }
    // Hooks may change children_ during the walk, so it runs over a copy of the pointers and skips
    // children that have since moved to another parent. A child that is switched off itself stays
    // inactive either way, so its subtree is skipped.
    std::vector<GameObject*> snapshot;
    snapshot.reserve(children_.size());
    for (auto& child : children_) snapshot.push_back(child.get());
    for (GameObject* child : snapshot) {
        if (child->activeSelf_ && child->parent_ == this) child->PropagateActivation(becameActive);
    }
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : children_) child->SetSceneRecursive(scene);
}

// Hands ownership to the caller and leaves scene_ as it was. Null means that no owner was found,
// which is normal for an object with neither parent nor scene.
std::unique_ptr<GameObject> GameObject::DetachFromParent() {
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
        if (it == siblings.end()) return nullptr;
        auto owned = std::move(*it);
        siblings.erase(it);
        parent_ = nullptr;
        return owned;
    }
    if (scene_) return scene_->TakeRoot(this);
    return nullptr;
}

void GameObject::SetParent(GameObject* newParent, KeepWorld keepWorld) {
    // A null parent without a scene is not a no-op: it goes on and makes a detached object a root
    // of the active scene.
    if (newParent == parent_ && (newParent || scene_)) return;
    for (auto* p = newParent; p; p = p->parent_) {
        if (p == this) {
            Log::Error("SetParent: an object cannot become a child of its own descendant");
            return;
        }
    }
    // World placement and activity are read before detaching, because both depend on the old
    // parent.
    glm::mat4 world = transform_.WorldMatrix();
    bool wasActive = activeInHierarchy();
    Scene* oldScene = scene_;
    auto owned = DetachFromParent();
    if (!owned && (oldScene || parent_)) {
        Log::Error("SetParent: object is not owned by its parent");
        return;
    }
    GameObject* self = this;
    // From here the tree owns the object, so the caller must release any unique_ptr it still
    // holds.
    if (!owned) owned.reset(self);  // a detached object being adopted (Instantiate)
    if (newParent) {
        parent_ = newParent;
        newParent->children_.push_back(std::move(owned));
        SetSceneRecursive(newParent->scene_);
    } else {
        Scene* scene = oldScene ? oldScene : &World::Get().activeScene();
        scene->AddRoot(std::move(owned));
        SetSceneRecursive(scene);
    }
    if (keepWorld == KeepWorld::Yes) {
        glm::mat4 parentWorld = parent_ ? parent_->transform_.WorldMatrix() : glm::mat4(1.0f);
        // Expresses the old world placement in the new parent's space: with an unrotated, unscaled
        // parent at x = 10, an object at world x = 12 gets local x = 2.
        glm::mat4 local = glm::inverse(parentWorld) * world;
        transform_.SetLocalPosition(glm::vec3(local[3]));
        // The length of each column is the scale on that axis, and dividing by it leaves the
        // rotation: (0, 2, 0) gives scale 2 and axis (0, 1, 0). A zero length is divided by 1
        // instead.
        glm::vec3 scale{glm::length(glm::vec3(local[0])), glm::length(glm::vec3(local[1])),
                        glm::length(glm::vec3(local[2]))};
        transform_.SetLocalScale(scale);
        glm::mat3 rotation(glm::vec3(local[0]) / (scale.x == 0 ? 1 : scale.x),
                           glm::vec3(local[1]) / (scale.y == 0 ? 1 : scale.y),
                           glm::vec3(local[2]) / (scale.z == 0 ? 1 : scale.z));
        transform_.SetLocalRotation(glm::quat_cast(rotation));
    }
    transform_.Invalidate();  // a new parent moves the subtree even when its local placement stays
    // Hooks run last, when parent, scene and placement are settled.
    bool isActive = activeInHierarchy();
    if (wasActive != isActive) PropagateActivation(isActive);
}

// Takes the first live child with a matching name at each level and does not go back: if two
// children are named "A" and only the second has "B", "A/B" gives nullptr. Empty parts are
// skipped, so "A//B" equals "A/B".
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& child : current->children_) {
            if (!child->destroyed_ && child->name_ == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return current == this ? nullptr : const_cast<GameObject*>(current);
}

// Each child is tested before its own subtree, and that subtree before the next sibling.
GameObject* GameObject::FindDeep(std::string_view name) const {
    for (auto& child : children_) {
        if (child->destroyed_) continue;
        if (child->name_ == name) return child.get();
        if (auto* found = child->FindDeep(name)) return found;
    }
    return nullptr;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    if (activeInHierarchy()) {
        // Set before the call, so an activation pass started inside Awake does not wake the
        // component twice. Such a pass may also have run OnEnable already, hence the enableCalled_
        // test below.
        raw->awoken_ = true;
        raw->Awake();
        if (raw->enabled_ && activeInHierarchy() && !raw->enableCalled_) {
            raw->enableCalled_ = true;
            raw->OnEnable();
        }
    }
    return raw;
}

}  // namespace engine
