/*
 * Switches toggles and keeps the members of a group exclusive. Press goes through SetIsOn, which
 * stores the value, lets the group turn the other members off, then runs the code listeners and
 * last the scene bindings. Membership is held on both sides, so SetGroup, Awake and OnDestroy keep
 * the toggle's group reference and the group's list in step.
 */
#include "engine/ui/toggle.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/image.h"
#include "engine/ui/toggle_group.h"

namespace engine::ui {

void Toggle::SetIsOn(bool on, Notify notify) {
    if (isOn_ == on) return;
    // Stored before anything is called, so listeners read the new value and a nested call with the
    // same value returns at once.
    isOn_ = on;
    // The other members go off before this toggle's listeners run. They raise their own events
    // even when `notify` is No here.
    if (on && group_) group_->NotifyToggleOn(this);
    if (notify == Notify::No) return;
    // Iterates a copy, because a listener may add or remove listeners.
    auto listeners = listeners_;
    for (auto& listener : listeners) listener(on);
    // Each binding is copied so that the new state replaces the argument without altering the
    // authored one.
    for (auto binding : onValueChanged) {
        binding.argument = on;
        binding.Call();
    }
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (group_.get() == group) return;
    if (auto* old = group_.get()) old->UnregisterToggle(this);
    group_ = group;
    if (group) group->RegisterToggle(this);
}

void Toggle::Press() {
    if (!interactable) return;
    // Guards presses only; SetIsOn(false) from code still switches such a toggle off.
    if (isOn_ && group_ && !group_->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void Toggle::Awake() {
    // Scene files bind the group before the toggle is awake.
    if (auto* group = group_.get()) group->RegisterToggle(this);
}

void Toggle::OnDestroy() {
    if (auto* group = group_.get()) group->UnregisterToggle(this);
}

void Toggle::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    interactable = data.value("interactable", interactable);
    // Written directly, so loading raises no event and does not switch off other members.
    isOn_ = data.value("isOn", isOn_);
    spriteState.pressedSprite = data.value("pressedSprite", spriteState.pressedSprite);
    spriteState.disabledSprite = data.value("disabledSprite", spriteState.disabledSprite);
    spriteState.highlightedSprite = data.value("highlightedSprite", spriteState.highlightedSprite);
    spriteState.selectedSprite = data.value("selectedSprite", spriteState.selectedSprite);
    reader.Bind(graphic, data.value("graphic", nlohmann::json()));
    if (data.contains("targetGraphic")) {
        reader.Bind(targetGraphic, data["targetGraphic"]);
    } else if (reader.current()) {
        targetGraphic = reader.current()->GetComponent<Image>();
    }
    reader.Bind(group_, data.value("group", nlohmann::json()));
    ReadBindings(data.value("onValueChanged", nlohmann::json()), onValueChanged, reader);
}

std::unique_ptr<Component> Toggle::Clone() const {
    auto copy = std::make_unique<Toggle>(*this);
    // Code listeners stay with the source; the scene bindings are kept and retargeted by
    // RemapReferences.
    copy->listeners_.clear();
    copy->group_ = nullptr;  // membership is set on the copy by whoever makes it
    copy->pressed_ = false;
    return copy;
}

void Toggle::RemapReferences(const ObjectMap& map) {
    graphic = map.Map(graphic);
    targetGraphic = map.Map(targetGraphic);
    for (auto& binding : onValueChanged) binding.target = map.Map(binding.target);
}

// ---- ToggleGroup ------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    // Duplicates are ignored, since a toggle put in a group by SetGroup registers again in Awake.
    if (std::find(toggles_.begin(), toggles_.end(), toggle) == toggles_.end()) toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Also drops references whose toggle is already gone.
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    // Works on a snapshot, because listeners run by SetIsOn may change the membership.
    auto members = toggles();
    for (Toggle* toggle : members) {
        if (toggle != on) toggle->SetIsOn(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& t : toggles_)
        if (t && t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> members;
    for (auto& t : toggles_)
        if (t) members.push_back(t.get());
    return members;
}

void ToggleGroup::Deserialize(const nlohmann::json& data, SceneReader&) {
    allowSwitchOff = data.value("allowSwitchOff", allowSwitchOff);
}

}  // namespace engine::ui
