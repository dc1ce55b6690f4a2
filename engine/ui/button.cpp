/*
 * Runs a button's actions on a click, reads its settings from scene data and copies it. A copy
 * made by Clone still refers to the original's objects until RemapReferences has run.
 */
#include "engine/ui/button.h"

#include <nlohmann/json.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

namespace engine::ui {

void Button::Click() {
    if (!interactable) return;
    if (!message.empty()) {
        // Without a canvas above, the message is dropped and the other actions still run.
        if (Canvas* canvas = Canvas::Of(gameObject())) {
            UiBinding{canvas->messageTarget, canvas->messageOperation, message}.Call();
        }
    }
    // Copies: an action may rebuild the very list it came from.
    auto bindings = onClick;
    for (auto& binding : bindings) binding.Call();
    // Copied after the bindings have run, so a listener that one of them adds is called in this
    // same click.
    auto listeners = listeners_;
    for (auto& listener : listeners) listener();
}

void Button::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    interactable = data.value("interactable", interactable);
    message = data.value("message", message);
    pressedSprite = data.value("pressedSprite", pressedSprite);
    ReadBindings(data.value("onClick", nlohmann::json()), onClick, reader);
    if (data.contains("targetGraphic")) {
        reader.Bind(targetGraphic, data["targetGraphic"]);
    } else {
        // A missing key means the Image on the button's own object; a key that is present goes to
        // Bind, even when null.
        targetGraphic = reader.current() ? reader.current()->GetComponent<Image>() : nullptr;
    }
}

std::unique_ptr<Component> Button::Clone() const {
    auto copy = std::make_unique<Button>(*this);
    copy->listeners_.clear();  // run-time listeners belong to the original
    copy->pressed_ = false;
    return copy;
}

// The message target needs no remapping, as Click looks the canvas up each time.
void Button::RemapReferences(const ObjectMap& map) {
    targetGraphic = map.Map(targetGraphic);
    for (auto& binding : onClick) binding.target = map.Map(binding.target);
}

}  // namespace engine::ui
