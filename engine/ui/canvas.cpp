/*
 * Computes the UI scale, finds an object's canvas by walking up its parents, and reads the canvas
 * settings from scene data.
 */
#include "engine/ui/canvas.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/ui_json.h"

namespace engine::ui {

float Canvas::ScaleFor(float windowWidth, float windowHeight) const {
    // Guards the divisions and logarithms below: any size of zero or less gives scale 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return 1.0f;
    float logWidth = std::log2(windowWidth / referenceResolution.x);
    float logHeight = std::log2(windowHeight / referenceResolution.y);
    // A window twice as wide and half as high gives logs 1 and -1; at match 0.5 they cancel to 0,
    // so the scale is 1, where a plain average would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * matchWidthOrHeight);
}

Canvas* Canvas::Of(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (auto* canvas = o->GetComponent<Canvas>()) return canvas;
    }
    return nullptr;
}

void Canvas::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    referenceResolution = ReadVec2(data.value("referenceResolution", nlohmann::json()), referenceResolution);
    // An absent key keeps the current value.
    matchWidthOrHeight = data.value("match", matchWidthOrHeight);
    sortingOrder = data.value("sortingOrder", sortingOrder);
    drawEnabled_ = data.value("draw", drawEnabled_);
    messageOperation = data.value("messageOperation", messageOperation);
    reader.Bind(messageTarget, data.value("messageTarget", nlohmann::json()));
}

}  // namespace engine::ui
