// Canvas: the root of a UI tree. It scales its reference resolution to the
// window and can stop drawing while its objects stay active (captures switch
// the in-game UI off this way). Buttons under a canvas that carry a plain
// "message" send it to the canvas's message target.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/scene/component.h"

namespace engine::ui {

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 = match width, 1 = match height, blended in log space between.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    // The object and named operation that receive button messages.
    Ref<GameObject> messageTarget;
    std::string messageOperation = "HandleUIMessage";

    bool drawEnabled() const { return drawEnabled_; }
    void SetDrawEnabled(bool draw) { drawEnabled_ = draw; }

    // Scale from reference pixels to window pixels for a window size.
    float ScaleFor(float windowWidth, float windowHeight) const;

    // The nearest Canvas at or above an object.
    static Canvas* Of(const GameObject& object);

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;

private:
    bool drawEnabled_ = true;
};

}  // namespace engine::ui
