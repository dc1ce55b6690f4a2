/*
 * Owns the root objects of a scene and finds objects by path from them. AddRoot and TakeRoot only
 * move ownership; the object's own scene pointer is left to the caller.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/scene/game_object.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
    roots_.clear();
}

void Scene::AddRoot(std::unique_ptr<GameObject> object) {
    roots_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [object](auto& r) { return r.get() == object; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

GameObject* Scene::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& root : roots_) {
        if (root->isDestroyed() || root->name() != first) continue;
        if (slash == std::string_view::npos) return root.get();
        // Root names may repeat, so a failed search below one root goes on to the next root with
        // the same name.
        if (auto* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

}  // namespace engine
