/*
 * Turns presses on swatch buttons into colour events. Deserialize binds the swatches, Awake then
 * adds a listener to each one's button, and a press reads that swatch's Image colour and hands it
 * to the picker's own listeners.
 */
#include "engine/ui/color_picker.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace engine::ui {

int ColorPicker::AddListener(Listener listener) {
    // Ids only count up, so a removed listener's id is not given to the next one.
    int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void ColorPicker::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ColorPicker::RaiseValueChanged(Color color) {
    // A copy: a listener may remove itself.
    auto listeners = listeners_;
    // A listener removed during this loop is still called this once, because the copy holds it.
    for (auto& [id, listener] : listeners) listener(color);
}

Image* ColorPicker::SwatchImage(std::size_t index) const {
    if (index >= swatches.size() || !swatches[index]) return nullptr;
    return swatches[index]->GetComponent<Image>();
}

Image* ColorPicker::PreviewImage() const {
    return preview ? preview->GetComponent<Image>() : nullptr;
}

void ColorPicker::OnSwatchPressed(std::size_t index) {
    // The colour is read at press time; a swatch without an Image raises nothing.
    if (Image* image = SwatchImage(index)) RaiseValueChanged(image->color);
}

void ColorPicker::Awake() {
    // Each run adds the listeners again, so it must run once, after the swatches are bound. A
    // swatch without a button is logged and skipped, and the rest still work.
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        auto* button = swatches[i] ? swatches[i]->GetComponent<Button>() : nullptr;
        if (!button) {
            Log::Error(fmt::format("ColorPicker {}: swatch {} has no button", gameObject().Path(), i));
            continue;
        }
        // The button may outlive the picker: the listener holds a Ref, not this.
        button->AddListener([picker = Ref<ColorPicker>(this), i] {
            if (picker) picker->OnSwatchPressed(i);
        });
    }
}

void ColorPicker::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    reader.BindList(swatches, data.value("swatches", nlohmann::json()));
    reader.Bind(preview, data.value("preview", nlohmann::json()));
}

}  // namespace engine::ui
