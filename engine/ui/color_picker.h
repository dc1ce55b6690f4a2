// ColorPicker: a row of colour swatches and a preview. Pressing a swatch
// raises the value-changed event with that swatch image's colour; what the
// colour means (and what the preview shows) is left to the listeners.
//
// The swatches are ordinary buttons: their scene bindings run first, then the
// picker's listener added in Awake (Button::Click order).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine::ui {

class Image;

class ColorPicker : public Component {
public:
    using Listener = std::function<void(Color)>;

    // Objects carrying an Image (and a Button to be pressed), in swatch order.
    std::vector<Ref<GameObject>> swatches;
    Ref<GameObject> preview;

    // Answers an id for RemoveListener (never 0).
    int AddListener(Listener listener);
    void RemoveListener(int id);
    std::size_t listenerCount() const { return listeners_.size(); }

    // Raises the value-changed event, as a press of a swatch does.
    void RaiseValueChanged(Color color);

    // The image of swatch `index`, or nullptr when there is none.
    Image* SwatchImage(std::size_t index) const;
    Image* PreviewImage() const;

    void Awake() override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;

private:
    void OnSwatchPressed(std::size_t index);

    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace engine::ui
