// StringSetHelper: fills the Text on its object with a localised string each
// time it is enabled, so a screen authored once shows the run's locale.
#pragma once

#include <memory>

#include "engine/scene/component.h"

class StringSetHelper : public engine::Component {
public:
    int stringDBIndex = 0;  // the string number to show

    void OnEnable() override;
    // Reads "stringDBIndex" (an integer).
    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<StringSetHelper>(*this);
    }
};
