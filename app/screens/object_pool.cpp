/*
 * Hands out copies of a template object and takes them back for reuse. GetObject moves the copy
 * that has been idle longest to the in-use list and activates it, and PushObject does the reverse.
 * Clear destroys the objects in both lists, including those still handed out.
 */
#include "app/screens/object_pool.h"

#include <algorithm>

void ObjectPool::IncreasePool() {
    engine::GameObject* template_ = origin.get();
    if (!template_) return;
    for (int i = 0; i < 8; ++i) {
        auto* copy = engine::GameObject::Instantiate(*template_, template_->parent());
        copy->SetActive(false);
        pooledObjects.emplace_back(copy);
    }
}

engine::GameObject* ObjectPool::GetObject() {
    if (pooledObjects.empty()) IncreasePool();
    // Still empty after growing means that there is no origin to copy.
    if (pooledObjects.empty()) return nullptr;
    engine::Ref<engine::GameObject> object = pooledObjects.front();
    pooledObjects.erase(pooledObjects.begin());
    popedObjects.push_back(object);
    if (object) object->SetActive(true);
    return object.get();
}

void ObjectPool::PushObject(engine::GameObject* obj) {
    if (!obj) return;
    obj->SetActive(false);
    pooledObjects.emplace_back(obj);
    std::erase_if(popedObjects, [obj](const engine::Ref<engine::GameObject>& o) { return o.get() == obj; });
}

void ObjectPool::Clear() {
    for (auto* list : {&pooledObjects, &popedObjects}) {
        for (auto& object : *list) engine::GameObject::Destroy(object.get());
        list->clear();
    }
}
