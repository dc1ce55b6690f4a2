// ObjectPool: copies of a template object kept for reuse.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

class ObjectPool : public engine::Component {
public:
    void SetOriginType(engine::GameObject* originType) { origin = originType; }
    // Makes 8 new copies of `origin`, idle and hidden.
    void IncreasePool();
    void PushObject(engine::GameObject* obj);
    engine::GameObject* GetObject();
    void Clear();

    engine::Ref<engine::GameObject> origin;
    std::vector<engine::Ref<engine::GameObject>> pooledObjects;
    std::vector<engine::Ref<engine::GameObject>> popedObjects;
};
