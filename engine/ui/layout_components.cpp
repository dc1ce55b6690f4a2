// Settings of the layout components and the scroll view (their behaviour is
// in ui_layout and ui_input).
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_json.h"

namespace engine::ui {

// A missing key keeps the field's value, so -1 stays until the data sets a size. A string where a
// number belongs makes value() throw.
void LayoutElement::Deserialize(const nlohmann::json& data, SceneReader&) {
    minWidth = data.value("minWidth", minWidth);
    minHeight = data.value("minHeight", minHeight);
    preferredWidth = data.value("preferredWidth", preferredWidth);
    preferredHeight = data.value("preferredHeight", preferredHeight);
    flexibleWidth = data.value("flexibleWidth", flexibleWidth);
    flexibleHeight = data.value("flexibleHeight", flexibleHeight);
    ignoreLayout = data.value("ignoreLayout", ignoreLayout);
}

void LayoutGroup::Deserialize(const nlohmann::json& data, SceneReader&) {
    // One number pads all four sides; an array is left, right, top, bottom, so [10, 20, 5, 5]
    // gives left 10 and right 20. Other shapes change nothing.
    if (auto it = data.find("padding"); it != data.end()) {
        if (it->is_number()) {
            float p = it->get<float>();
            padding = {p, p, p, p};
        } else if (it->is_array() && it->size() == 4) {
            padding = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                       (*it)[3].get<float>()};
        }
    }
    spacing = data.value("spacing", spacing);
    childControlWidth = data.value("controlWidth", childControlWidth);
    childControlHeight = data.value("controlHeight", childControlHeight);
    childForceExpandWidth = data.value("expandWidth", childForceExpandWidth);
    childForceExpandHeight = data.value("expandHeight", childForceExpandHeight);
    childAlignment = ReadTextAnchor(data.value("childAlignment", nlohmann::json()), childAlignment);
}

void GridLayoutGroup::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    LayoutGroup::Deserialize(data, reader);
    // Fetched as raw JSON so that ReadVec2 can turn down a malformed value and keep the present
    // one.
    cellSize = ReadVec2(data.value("cellSize", nlohmann::json()), cellSize);
    cellSpacing = ReadVec2(data.value("cellSpacing", nlohmann::json()), cellSpacing);
    columns = data.value("columns", columns);
}

void ContentSizeFitter::Deserialize(const nlohmann::json& data, SceneReader&) {
    fitWidth = data.value("fitWidth", fitWidth);
    fitHeight = data.value("fitHeight", fitHeight);
}

void ScrollRect::Clamp(glm::vec2 viewportSize, glm::vec2 contentSize) {
    // Content smaller than the viewport gives range 0, not a negative one. With viewport 300 and
    // content 1000 the range is 700, so an offset of 750 becomes 700.
    glm::vec2 range = glm::max(contentSize - viewportSize, glm::vec2(0));
    glm::vec2 clamped = glm::clamp(offset, glm::vec2(0), range);
    // Hitting an end stops the motion on that axis only; this must compare before offset is
    // overwritten.
    if (clamped.x != offset.x) velocity.x = 0;
    if (clamped.y != offset.y) velocity.y = 0;
    offset = clamped;
    if (!horizontal) offset.x = 0;
    if (!vertical) offset.y = 0;
}

void ScrollRect::Update() {
    if (dragging || !inertia) return;
    float dt = Time::unscaledDeltaTime();
    // The decay below only approaches zero, so speeds under one pixel per second are cut to a
    // stop.
    if (glm::length(velocity) < 1.0f) {
        velocity = {0, 0};
        return;
    }
    // May run past the content's end; Clamp brings the offset back and needs the sizes, which are
    // not known here.
    offset += velocity * dt;
    // The power of dt makes the decay independent of frame rate: at 0.135, a speed of 1000 falls
    // to 135 after one second, in one step or in many.
    velocity *= std::pow(decelerationRate, dt);
}

void ScrollRect::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    horizontal = data.value("horizontal", horizontal);
    vertical = data.value("vertical", vertical);
    inertia = data.value("inertia", inertia);
    decelerationRate = data.value("decelerationRate", decelerationRate);
    reader.Bind(content, data.value("content", nlohmann::json()));
}

// A cloned ScrollRect still refers to the source's content until this maps it.
void ScrollRect::RemapReferences(const ObjectMap& map) {
    content = map.Map(content);
}

}  // namespace engine::ui
