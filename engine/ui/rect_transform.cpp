/*
 * Computes a UI rectangle from anchors, pivot, position and size, and loads those settings from
 * scene data.
 */
#include "engine/ui/rect_transform.h"

#include <nlohmann/json.hpp>

#include "engine/ui/ui_json.h"

namespace engine::ui {

RectF RectTransform::ComputeRect(const RectF& parent) const {
    float left = parent.x + anchorMin.x * parent.w;
    float right = parent.x + anchorMax.x * parent.w;
    float top = parent.y + anchorMin.y * parent.h;
    float bottom = parent.y + anchorMax.y * parent.h;
    // Neither size is limited here, so a sizeDelta below minus the anchored span gives a negative
    // one.
    float width = (right - left) + sizeDelta.x;
    float height = (bottom - top) + sizeDelta.y;
    // The pivot sits at the anchor reference point plus anchoredPosition.
    float pivotX = left + (right - left) * pivot.x + anchoredPosition.x;
    float pivotY = top + (bottom - top) * pivot.y + anchoredPosition.y;
    // Steps back from the pivot to the top-left corner. A stretched child of an 800x600 parent at
    // 0,0 with sizeDelta -20,-20 and a centred pivot gets {10, 10, 780, 580}.
    return {pivotX - pivot.x * width, pivotY - pivot.y * height, width, height};
}

void RectTransform::Deserialize(const nlohmann::json& data, SceneReader&) {
    // "anchor": a preset name or [minX, minY, maxX, maxY].
    if (auto it = data.find("anchor"); it != data.end()) ReadAnchor(*it, anchorMin, anchorMax);
    // Read after "anchor", so these keys override either corner of a preset.
    anchorMin = ReadVec2(data.value("anchorMin", nlohmann::json()), anchorMin);
    anchorMax = ReadVec2(data.value("anchorMax", nlohmann::json()), anchorMax);
    pivot = ReadVec2(data.value("pivot", nlohmann::json()), pivot);
    anchoredPosition = ReadVec2(data.value("pos", nlohmann::json()), anchoredPosition);
    sizeDelta = ReadVec2(data.value("size", nlohmann::json()), sizeDelta);
}

}  // namespace engine::ui
