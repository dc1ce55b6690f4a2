// UiSystem: lays out every canvas, builds the draw list of the UI, and turns
// pointer presses into control actions.
//
//   Layout(w, h)       rects of every active UI object for a window of w × h pixels
//   BuildDrawList(l)   images and texts of the drawn canvases, back to front
//   PointerDown/Move/Up
//                      presses hit-test front to back; a press released over the
//                      same control clicks it; a drag inside a scroll view scrolls
//
// Canvases draw by ascending sortingOrder (ties in tree order). A canvas
// whose drawing is switched off is neither drawn nor hit.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/rect.h"
#include "engine/scene/ref.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Canvas;
class RectTransform;
class ScrollRect;

class UiSystem {
public:
    static UiSystem& Get();

    void Layout(float windowWidth, float windowHeight);
    void BuildDrawList(DrawList& list);

    // Window pixels, origin top-left. Answer true when the press landed on
    // the UI (so it is not free for the camera).
    bool PointerDown(glm::vec2 position);
    void PointerMove(glm::vec2 position);
    void PointerUp(glm::vec2 position);
    bool isPointerCaptured() const { return pressActive_; }

    // The object a press at `position` would land on (a raycast target), or nullptr.
    GameObject* HitTest(glm::vec2 position) const;
    // The screen rect of an object after the last Layout.
    std::optional<RectF> ScreenRectOf(const GameObject& object) const;

    void Clear();

private:
    struct Target {
        Ref<GameObject> object;
        RectF rect;
        std::optional<RectF> clip;
    };
    struct Root {
        Ref<Canvas> canvas;  // the layout of one frame is read in the next
        float scale;
        int order;
    };

    void LayoutNode(GameObject& object, const RectF& rect, float scale, std::optional<RectF> clip);
    void LayoutChildren(GameObject& object, const RectF& rect, float scale, std::optional<RectF> clip);
    void DrawNode(GameObject& object, DrawList& list, float scale);

    std::vector<Root> roots_;
    std::vector<Target> targets_;  // draw order
    float windowWidth_ = 0, windowHeight_ = 0;

    bool pressActive_ = false;
    Ref<GameObject> pressed_;
    Ref<ScrollRect> dragScroll_;
    bool dragging_ = false;
    glm::vec2 pressStart_{0};
    glm::vec2 lastPosition_{0};
    float pressScale_ = 1.0f;
};

}  // namespace engine::ui
