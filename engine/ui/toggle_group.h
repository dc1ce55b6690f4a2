// ToggleGroup: keeps at most one of its toggles on (exactly one unless
// switching off is allowed).
#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace engine::ui {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Turns every other member off.
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> toggles() const;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;

private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine::ui
