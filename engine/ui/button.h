// Button: a control that runs its actions when pressed and released over it.
// Actions: a plain message (sent to the canvas's message target), scene
// bindings to named operations, and listeners added at run time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/ui/ui_binding.h"

namespace engine::ui {

class Image;

class Button : public Component {
public:
    bool interactable = true;
    std::string message;
    std::vector<UiBinding> onClick;
    Ref<Image> targetGraphic;
    // Sprite shown while held down ("" = darken instead).
    std::string pressedSprite;

    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    // Runs every action: the message, the bindings, then the listeners.
    void Click();

    // Pointer feedback, set by the input pass.
    bool isPressed() const { return pressed_; }
    void SetPressed(bool pressed) { pressed_ = pressed; }

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override;
    void RemapReferences(const ObjectMap& map) override;

private:
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

}  // namespace engine::ui
