// Toggle: an on/off control. Pressing it switches it (a toggle of a group
// that does not allow switching off stays on); every change raises the
// value-changed listeners. Sprite states swap the target image's sprite
// while it is pressed or disabled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/ui/ui_binding.h"

namespace engine::ui {

class Image;
class ToggleGroup;

struct SpriteState {
    std::string highlightedSprite;
    std::string pressedSprite;
    std::string selectedSprite;
    std::string disabledSprite;
};

class Toggle : public Component {
public:
    bool interactable = true;
    Ref<Image> graphic;        // the image shown for the state
    Ref<Image> targetGraphic;  // the image the sprite states act on
    SpriteState spriteState;
    std::vector<UiBinding> onValueChanged;

    bool isOn() const { return isOn_; }
    // Changes the value; listeners run when it changed and `notify` is Yes.
    enum class Notify { No, Yes };
    void SetIsOn(bool on, Notify notify = Notify::Yes);

    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void AddListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }

    // A press released over the toggle.
    void Press();
    bool isPressed() const { return pressed_; }
    void SetPressed(bool pressed) { pressed_ = pressed; }

    void Awake() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override;
    void RemapReferences(const ObjectMap& map) override;

private:
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
    std::vector<std::function<void(bool)>> listeners_;
    bool pressed_ = false;
};

}  // namespace engine::ui
