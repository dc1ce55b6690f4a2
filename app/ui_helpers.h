// Small helpers the screens use on their user-interface objects.
#pragma once

#include <string>

#include "engine/scene/game_object.h"
#include "engine/ui/text.h"

// Shows or hides an object; nothing when the reference is gone.
inline void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

inline bool IsShown(const engine::Ref<engine::GameObject>& object) {
    return object && object->activeSelf();
}

// The child of `parent` at `path`, or nullptr.
inline engine::GameObject* FindChild(const engine::Ref<engine::GameObject>& parent, std::string_view path) {
    return parent ? parent->Find(path) : nullptr;
}

// The text of the Text component on `object` or its first descendant with one.
inline void SetLabel(engine::GameObject* object, std::string text) {
    if (!object) return;
    if (auto* label = object->GetComponentInChildren<engine::ui::Text>(engine::IncludeInactive::Yes))
        label->SetText(std::move(text));
}
