/*
 * Turns the scene's canvases into rectangles, draw calls and control actions. Layout finds the
 * outermost canvases and walks each tree downwards, storing every visited node's rect on its
 * RectTransform and collecting raycast targets in draw order. BuildDrawList and HitTest then read
 * those results, so both answer for the last Layout and not for changes made since. Pointer calls
 * keep one press at a time: PointerDown picks a control and a scroll view, PointerMove may turn
 * the press into a drag, and PointerUp clicks if it stayed a press. Layout works in reference
 * units; hits, drawing and pointer positions use window pixels, which are reference units times
 * the canvas scale.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/text/text_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine::ui {
namespace {

// A press that moves farther than this (window pixels) becomes a drag.
constexpr float DragThreshold = 14.0f;

RectF Scaled(const RectF& r, float s) {
    return {r.x * s, r.y * s, r.w * s, r.h * s};
}

// Alignment is split by arithmetic, so it depends on the anchor values running three to a row:
// value 5 gives column 5 % 3 = 2 and row 5 / 3 = 1. Only the font sizes take `scale`; pass 1 to
// measure in reference units. The style holds a bare font pointer and must not outlive the font.
TextStyle StyleOf(const Text& text, float scale) {
    TextStyle style;
    style.font = text.font().get();
    style.fontSize = text.fontSize * scale;
    style.lineSpacing = text.lineSpacing;
    int a = static_cast<int>(text.alignment);
    style.horizontal = static_cast<HorizontalAlign>(a % 3);
    style.vertical = static_cast<VerticalAlign>(a / 3);
    style.wrap = text.wrap ? Wrap::Words : Wrap::No;
    style.bestFit = text.bestFit;
    style.minFontSize = text.minSize * scale;
    return style;
}

// Decides which children a group gives space to. ChildSize uses the RectTransform without a check,
// so call it only for children that pass here.
bool Participates(const GameObject& child) {
    if (!child.activeSelf() || child.isDestroyed() || !child.GetComponent<RectTransform>()) return false;
    auto* element = child.GetComponent<LayoutElement>();
    return !(element && element->ignoreLayout);
}

// A negative preferred size means "not set" and leaves sizeDelta in force, while 0 is a real size
// that collapses the child on that axis.
glm::vec2 ChildSize(const GameObject& child) {
    auto* rt = child.GetComponent<RectTransform>();
    glm::vec2 size = rt->sizeDelta;
    if (auto* element = child.GetComponent<LayoutElement>()) {
        if (element->preferredWidth >= 0) size.x = element->preferredWidth;
        if (element->preferredHeight >= 0) size.y = element->preferredHeight;
    }
    return size;
}

// The size a node's content asks for, in reference pixels, at a given width.
glm::vec2 PreferredSize(const GameObject& object, float width) {
    // The grid is tested before the general group because it is a LayoutGroup too; the branch
    // below would measure it as a vertical list.
    if (auto* grid = object.GetComponent<GridLayoutGroup>()) {
        int count = 0;
        for (auto& child : object.children()) count += Participates(*child) ? 1 : 0;
        float inner = width - grid->padding.left - grid->padding.right;
        // One spacing is added to the width because the last column has no gap after it. With 320
        // inside, cells of 100 and spacing 10, 330 / 110 gives 3 columns; without the extra 10 it
        // would give 2. PlaceInGroup uses the same formula, and the two must agree or the measured
        // height will not match the placed rows.
        int columns =
            grid->columns > 0
                ? grid->columns
                : std::max(1, int((inner + grid->cellSpacing.x) / (grid->cellSize.x + grid->cellSpacing.x)));
        // Rounds up: 7 children in 3 columns give 9 / 3 = 3 rows. No children give 0 rows, and the
        // max below then keeps the gap count from going negative.
        int rows = (count + columns - 1) / columns;
        float w = grid->padding.left + grid->padding.right + columns * grid->cellSize.x +
                  (columns - 1) * grid->cellSpacing.x;
        float h = grid->padding.top + grid->padding.bottom + rows * grid->cellSize.y +
                  std::max(0, rows - 1) * grid->cellSpacing.y;
        return {w, h};
    }
    auto* group = object.GetComponent<LayoutGroup>();
    if (group) {
        // A group that is not horizontal counts as vertical, here and in PlaceInGroup. Sizes add
        // up along the main axis, and the largest child sets the other one.
        bool horizontal = dynamic_cast<HorizontalLayoutGroup*>(group) != nullptr;
        glm::vec2 total{0, 0};
        int n = 0;
        for (auto& child : object.children()) {
            if (!Participates(*child)) continue;
            glm::vec2 s = ChildSize(*child);
            if (horizontal) {
                total.x += s.x;
                total.y = std::max(total.y, s.y);
            } else {
                total.y += s.y;
                total.x = std::max(total.x, s.x);
            }
            ++n;
        }
        float gaps = n > 1 ? group->spacing * (n - 1) : 0;
        if (horizontal)
            total.x += gaps;
        else
            total.y += gaps;
        return {total.x + group->padding.left + group->padding.right,
                total.y + group->padding.top + group->padding.bottom};
    }
    if (auto* text = object.GetComponent<Text>(); text && text->font()) {
        TextStyle style = StyleOf(*text, 1.0f);
        // Best fit would let the font size vary with the space, while this measurement has to tell
        // how much space the full font size needs.
        style.bestFit = false;
        auto size = TextLayout::Measure(text->text(), style, width);
        return {size.width, size.height + text->fontSize};
    }
    return {0, 0};
}

// Appends a rect for each participating child, in child order, which LayoutChildren relies on when
// it matches them up. Rects are in the same reference units as `rect`. Children that ignore the
// layout are left out and keep their own anchors.
void PlaceInGroup(GameObject& object, const LayoutGroup& group, const RectF& rect,
                  std::vector<std::pair<GameObject*, RectF>>& out) {
    std::vector<GameObject*> children;
    for (auto& child : object.children())
        if (Participates(*child)) children.push_back(child.get());
    // Also protects the gap count below, where size() - 1 would wrap round for an empty list.
    if (children.empty()) return;
    RectF inner{rect.x + group.padding.left, rect.y + group.padding.top,
                rect.w - group.padding.left - group.padding.right,
                rect.h - group.padding.top - group.padding.bottom};
    // Turns the alignment into fractions of the free space: 0, 0.5 or 1 on each axis. Value 7
    // gives x = 0.5 and y = 1, centred at the bottom.
    int a = static_cast<int>(group.childAlignment);
    float alignX = (a % 3) * 0.5f, alignY = (a / 3) * 0.5f;

    if (auto* grid = dynamic_cast<const GridLayoutGroup*>(&group)) {
        int columns = grid->columns > 0 ? grid->columns
                                        : std::max(1, int((inner.w + grid->cellSpacing.x) /
                                                          (grid->cellSize.x + grid->cellSpacing.x)));
        float rowWidth = columns * grid->cellSize.x + (columns - 1) * grid->cellSpacing.x;
        float startX = inner.x + (inner.w - rowWidth) * alignX;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Fills row by row: with 3 columns, child 4 lands in column 1 of row 1.
            int col = int(i) % columns, row = int(i) / columns;
            out.emplace_back(children[i], RectF{startX + col * (grid->cellSize.x + grid->cellSpacing.x),
                                                inner.y + row * (grid->cellSize.y + grid->cellSpacing.y),
                                                grid->cellSize.x, grid->cellSize.y});
        }
        return;
    }

    // From here on the code speaks of a main axis, along which children follow one another, and a
    // cross axis, so one pass serves both directions.
    bool horizontal = dynamic_cast<const HorizontalLayoutGroup*>(&group) != nullptr;
    float mainSpace = horizontal ? inner.w : inner.h;
    float crossSpace = horizontal ? inner.h : inner.w;
    bool controlMain = horizontal ? group.childControlWidth : group.childControlHeight;
    bool controlCross = horizontal ? group.childControlHeight : group.childControlWidth;
    bool expandMain = horizontal ? group.childForceExpandWidth : group.childForceExpandHeight;
    bool expandCross = horizontal ? group.childForceExpandHeight : group.childForceExpandWidth;

    std::vector<float> main(children.size()), flex(children.size(), 0.0f);
    float fixed = 0, flexTotal = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        glm::vec2 s = ChildSize(*children[i]);
        main[i] = horizontal ? s.x : s.y;
        if (auto* element = children[i]->GetComponent<LayoutElement>()) {
            float f = horizontal ? element->flexibleWidth : element->flexibleHeight;
            if (f > 0) flex[i] = f;
        }
        // With expansion on, a child without a flexible size of its own gets weight 1. A weighted
        // child then starts from 0, so its length is purely its share of the free space and its
        // preferred size does not count. Weights have no effect unless the group controls the main
        // axis.
        if (controlMain && expandMain && flex[i] == 0) flex[i] = 1;
        if (controlMain && flex[i] > 0) main[i] = 0;
        fixed += main[i];
        flexTotal += flex[i];
    }
    float gaps = group.spacing * float(children.size() - 1);
    // Example: 500 of space, spacing 10 and three children, one fixed at 200 and two with weights
    // 1 and 3. Gaps take 20, so 280 is left and the weighted children get 70 and 210. When the
    // fixed children already overflow, the max makes the shares 0 instead of negative.
    float left = std::max(0.0f, mainSpace - fixed - gaps);
    if (controlMain && flexTotal > 0)
        for (std::size_t i = 0; i < children.size(); ++i) main[i] += left * flex[i] / flexTotal;
    float used = gaps;
    for (float m : main) used += m;
    // Space that nobody took moves the whole run by the alignment: 300 of space with 200 used and
    // centred starts 50 in. If the children overflow, the run starts at the inner edge whatever
    // the alignment.
    float cursor =
        (horizontal ? inner.x : inner.y) + std::max(0.0f, mainSpace - used) * (horizontal ? alignX : alignY);
    for (std::size_t i = 0; i < children.size(); ++i) {
        glm::vec2 s = ChildSize(*children[i]);
        // A child fills the cross axis only if the group both controls and expands it; otherwise
        // it keeps its own size and is aligned by the fraction.
        float cross = controlCross && expandCross ? crossSpace : (horizontal ? s.y : s.x);
        float crossStart =
            (horizontal ? inner.y : inner.x) + (crossSpace - cross) * (horizontal ? alignY : alignX);
        RectF r = horizontal ? RectF{cursor, crossStart, main[i], cross}
                             : RectF{crossStart, cursor, cross, main[i]};
        out.emplace_back(children[i], r);
        cursor += main[i] + group.spacing;
    }
}

}  // namespace

UiSystem& UiSystem::Get() {
    static UiSystem system;
    return system;
}

// Drops the layout results and any press in progress. Until the next Layout nothing can be hit or
// drawn.
void UiSystem::Clear() {
    roots_.clear();
    targets_.clear();
    pressActive_ = false;
    pressed_ = nullptr;
    dragScroll_ = nullptr;
    dragging_ = false;
}

void UiSystem::Layout(float windowWidth, float windowHeight) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    roots_.clear();
    targets_.clear();
    int order = 0;
    std::vector<GameObject*> stack;
    World::Get().ForEachRoot([&](GameObject* root) { stack.push_back(root); });
    // The stack pops from its end, so roots are reversed here and children are pushed in reverse
    // below; both make the walk visit objects in tree order. The stable sort later relies on that
    // order for canvases with equal sortingOrder.
    std::reverse(stack.begin(), stack.end());
    // Find the outermost canvases, in tree order.
    while (!stack.empty()) {
        GameObject* object = stack.back();
        stack.pop_back();
        if (!object->activeInHierarchy()) continue;
        if (auto* canvas = object->GetComponent<Canvas>()) {
            roots_.push_back({Ref<Canvas>(canvas), canvas->ScaleFor(windowWidth, windowHeight), order++});
            // The walk does not go below a canvas, so a nested one never becomes a root. It is
            // laid out as an ordinary node of the outer canvas, with that canvas's scale.
            continue;
        }
        for (auto it = object->children().rbegin(); it != object->children().rend(); ++it)
            stack.push_back(it->get());
    }
    std::stable_sort(roots_.begin(), roots_.end(), [](const Root& a, const Root& b) {
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    for (auto& root : roots_) {
        float s = root.scale;
        if (!root.canvas) continue;
        // The canvas covers the window in reference units: a 1920-pixel width at scale 1.5 is 1280
        // units wide.
        RectF rect{0, 0, windowWidth / s, windowHeight / s};
        GameObject& object = root.canvas->gameObject();
        if (auto* rt = object.GetComponent<RectTransform>()) {
            rt->rect = rect;
            rt->screenRect = Scaled(rect, s);
        }
        bool drawn = root.canvas->drawEnabled();
        // A canvas that is not drawn is still laid out, which keeps its rects current for
        // ScreenRectOf. Only the targets it added are cut off again.
        std::size_t firstTarget = targets_.size();
        LayoutChildren(object, rect, s, std::nullopt);
        if (!drawn) targets_.resize(firstTarget);  // not drawn, not hit
    }
}

// The object must have a RectTransform; LayoutChildren checks that before calling. A node is added
// as a target before its children, which puts children later in targets_ and so in front for
// HitTest.
void UiSystem::LayoutNode(GameObject& object, const RectF& rect, float scale, std::optional<RectF> clip) {
    auto* rt = object.GetComponent<RectTransform>();
    rt->rect = rect;
    rt->screenRect = Scaled(rect, scale);
    if (auto* image = object.GetComponent<Image>();
        image && image->raycastTarget && image->isActiveAndEnabled())
        targets_.push_back({&object, rt->screenRect, clip});
    // The clip narrows only after the node's own target was stored, so a scroll view's own image
    // is bound by the outer clip and its descendants by the intersection of both. Clips are in
    // window pixels, like the target rects.
    if (object.GetComponent<ScrollRect>()) {
        RectF viewport = rt->screenRect;
        clip = clip ? clip->Intersect(viewport) : viewport;
    }
    LayoutChildren(object, rect, scale, clip);
}

void UiSystem::LayoutChildren(GameObject& object, const RectF& rect, float scale, std::optional<RectF> clip) {
    std::vector<std::pair<GameObject*, RectF>> placed;
    auto* group = object.GetComponent<LayoutGroup>();
    if (group && group->enabled()) PlaceInGroup(object, *group, rect, placed);
    auto* scroll = object.GetComponent<ScrollRect>();
    // Placed children come in child order, so one cursor walks both lists.
    std::size_t next = 0;
    for (auto& child : object.children()) {
        GameObject& c = *child;
        if (!c.activeSelf() || c.isDestroyed()) continue;
        auto* rt = c.GetComponent<RectTransform>();
        if (!rt) continue;
        // PlaceInGroup filters by the same conditions as the checks above, plus ignoreLayout.
        // Every placed child is therefore reached here and the cursor cannot get stuck on one this
        // loop skips.
        bool isPlaced = next < placed.size() && placed[next].first == &c;
        RectF childRect = isPlaced ? placed[next++].second : rt->ComputeRect(rect);
        // sizeDelta is what the size adds to the anchor span, so the span is taken off first:
        // anchors 0 to 1 in a parent 400 high with 520 preferred give 120. A free child gets its
        // new rect at once. A placed child keeps the group's rect in this pass, and its new
        // sizeDelta counts when ChildSize reads it in the next Layout.
        if (auto* fitter = c.GetComponent<ContentSizeFitter>()) {
            glm::vec2 preferred = PreferredSize(c, childRect.w);
            if (fitter->fitHeight) {
                float span = (rt->anchorMax.y - rt->anchorMin.y) * rect.h;
                rt->sizeDelta.y = preferred.y - span;
            }
            if (fitter->fitWidth) {
                float span = (rt->anchorMax.x - rt->anchorMin.x) * rect.w;
                rt->sizeDelta.x = preferred.x - span;
            }
            if (!isPlaced) childRect = rt->ComputeRect(rect);
        }
        // This comes after the fitter so that Clamp sees the content's final size. PointerMove
        // changes the offset without limiting it, and this is where it is brought into range
        // before it shifts the content. Subtracting means a growing offset moves the content up
        // and left.
        if (scroll && scroll->content.get() == rt) {
            scroll->Clamp({rect.w, rect.h}, {childRect.w, childRect.h});
            childRect.x -= scroll->offset.x;
            childRect.y -= scroll->offset.y;
        }
        LayoutNode(c, childRect, scale, clip);
    }
}

void UiSystem::BuildDrawList(DrawList& list) {
    for (auto& root : roots_) {
        // Canvases are checked again because they may have been switched off or have gone since
        // Layout filled roots_.
        if (!root.canvas || !root.canvas->drawEnabled() || !root.canvas->gameObject().activeInHierarchy())
            continue;
        for (auto& child : root.canvas->gameObject().children())
            if (child->activeSelf() && !child->isDestroyed()) DrawNode(*child, list, root.scale);
    }
}

// Draws the node's image, then its text, then its children, so later calls cover earlier ones. A
// node without a RectTransform ends the branch, just as it does in LayoutChildren.
void UiSystem::DrawNode(GameObject& object, DrawList& list, float scale) {
    auto* rt = object.GetComponent<RectTransform>();
    if (!rt) return;
    const RectF& rect = rt->screenRect;
    if (auto* image = object.GetComponent<Image>(); image && image->enabled()) {
        Color color = image->color;
        const Sprite* sprite = image->sprite();
        bool held = false;
        if (auto* button = object.GetComponent<Button>()) {
            held = button->isPressed();
            if (!button->interactable) color = color * Color(0.75f, 0.75f, 0.75f, 0.6f);
        }
        // Only the toggle's target graphic reacts to its state. If the image has a sprite for that
        // state it replaces the normal one; if not, a held toggle falls back to the darker tint
        // used for buttons.
        if (auto* toggle = object.GetComponent<Toggle>(); toggle && toggle->targetGraphic.get() == image) {
            // Sprite states: pressed while held, disabled while not interactable.
            const std::string& state =
                !toggle->interactable
                    ? toggle->spriteState.disabledSprite
                    : (toggle->isPressed() ? toggle->spriteState.pressedSprite : std::string());
            if (const Sprite* swapped = image->SpriteNamed(state)) {
                sprite = swapped;
            } else {
                held = held || toggle->isPressed();
            }
        }
        if (held) color = color * Color(0.82f, 0.82f, 0.86f, 1.0f);
        // A texture set directly wins over any sprite. An image that names a sprite but has none
        // loaded draws nothing, rather than a plain block of colour.
        if (image->texture()) {
            list.AddSprite(Sprite::FromTexture(image->texture()), rect, color);
        } else if (image->spriteName().empty()) {
            list.AddRect(rect, color);  // an image without a sprite is a plain fill
        } else if (sprite) {
            if (image->type == Image::Type::Sliced && sprite->HasBorder()) {
                list.AddNineSliced(*sprite, rect, color, image->borderScale * scale);
            } else if (image->preserveAspect && sprite->width > 0 && sprite->height > 0) {
                // The smaller ratio fits the whole sprite inside: 100 × 50 in a 200 × 200 rect
                // gives min(2, 4) = 2, so it is drawn 200 × 100 and starts 50 below the top.
                float fit = std::min(rect.w / sprite->width, rect.h / sprite->height);
                float w = sprite->width * fit, h = sprite->height * fit;
                list.AddSprite(*sprite, {rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h}, color);
            } else {
                list.AddSprite(*sprite, rect, color);
            }
        }
    }
    if (auto* text = object.GetComponent<Text>();
        text && text->enabled() && !text->text().empty() && text->font()) {
        auto layout = TextLayout::Build(text->text(), rect, StyleOf(*text, scale));
        list.AddQuads(layout.quads(), 0, 0, text->color);
    }
    bool clips = object.GetComponent<ScrollRect>() != nullptr;
    // Pushed after the node's own image and text, so only the children are clipped, matching the
    // clip LayoutNode gives to targets. Each push needs its pop, or the clip would reach later
    // siblings.
    if (clips) list.PushClip(rect);
    for (auto& child : object.children())
        if (child->activeSelf() && !child->isDestroyed()) DrawNode(*child, list, scale);
    if (clips) list.PopClip();
}

GameObject* UiSystem::HitTest(glm::vec2 p) const {
    // Walks backwards because the last target drawn is in front. The first match wins even if it
    // is no control, so a plain raycast image blocks what lies behind it.
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        GameObject* object = it->object.get();
        if (!object || !object->activeInHierarchy()) continue;
        if (!it->rect.Contains(p.x, p.y)) continue;
        if (it->clip && !it->clip->Contains(p.x, p.y)) continue;
        return object;
    }
    return nullptr;
}

std::optional<RectF> UiSystem::ScreenRectOf(const GameObject& object) const {
    auto* rt = object.GetComponent<RectTransform>();
    if (!rt || !object.activeInHierarchy()) return std::nullopt;
    return rt->screenRect;
}

namespace {

// The control that takes a press on `object`: itself or its nearest ancestor.
GameObject* ControlOf(GameObject* object) {
    // The search ends at the first enabled control. If that one is not interactable the answer is
    // nullptr, so a disabled button inside an active toggle does not pass its press on to the
    // toggle.
    for (GameObject* o = object; o; o = o->parent()) {
        if (auto* b = o->GetComponent<Button>(); b && b->isActiveAndEnabled())
            return b->interactable ? o : nullptr;
        if (auto* t = o->GetComponent<Toggle>(); t && t->isActiveAndEnabled())
            return t->interactable ? o : nullptr;
    }
    return nullptr;
}

ScrollRect* ScrollOf(GameObject* object) {
    for (GameObject* o = object; o; o = o->parent())
        if (auto* s = o->GetComponent<ScrollRect>(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

void SetPressedState(GameObject* control, bool pressed) {
    if (!control) return;
    if (auto* b = control->GetComponent<Button>()) b->SetPressed(pressed);
    if (auto* t = control->GetComponent<Toggle>()) t->SetPressed(pressed);
}

}  // namespace

// A hit counts as captured even when no control or scroll view takes it. Both may be set at once;
// PointerMove decides whether the press becomes a drag.
bool UiSystem::PointerDown(glm::vec2 position) {
    GameObject* hit = HitTest(position);
    if (!hit) return false;
    pressActive_ = true;
    dragging_ = false;
    pressStart_ = lastPosition_ = position;
    pressed_ = ControlOf(hit);
    SetPressedState(pressed_.get(), true);
    dragScroll_ = ScrollOf(hit);
    // Finds the scale of the canvas above the hit object, which PointerMove needs to turn pixels
    // into reference units. It stays fixed for the whole press.
    pressScale_ = 1.0f;
    for (auto& root : roots_) {
        if (!root.canvas) continue;
        for (GameObject* o = hit; o; o = o->parent())
            if (o == &root.canvas->gameObject()) pressScale_ = root.scale;
    }
    // Touching a scroll view that is still coasting stops it.
    if (auto* scroll = dragScroll_.get()) scroll->velocity = {0, 0};
    return true;
}

void UiSystem::PointerMove(glm::vec2 position) {
    if (!pressActive_) return;
    glm::vec2 delta = position - lastPosition_;
    lastPosition_ = position;
    ScrollRect* scroll = dragScroll_.get();
    // Distance is measured from the press point, so slow movement adds up. The step that crosses
    // the threshold is the first to scroll; the pixels before it are not made up for.
    if (!dragging_ && scroll && glm::length(position - pressStart_) > DragThreshold) {
        dragging_ = true;
        scroll->dragging = true;
        SetPressedState(pressed_.get(), false);
        pressed_ = nullptr;  // a drag never clicks
    }
    if (dragging_ && scroll) {
        // The sign is flipped so the content follows the pointer: 20 pixels up at scale 2 add 10
        // units to offset.y, and Layout then moves the content up by 10 units, or 20 pixels.
        glm::vec2 step = -delta / pressScale_;
        if (!scroll->horizontal) step.x = 0;
        if (!scroll->vertical) step.y = 0;
        scroll->offset += step;
        // The fallback avoids dividing by zero when no frame time has passed. Velocity is the mean
        // of the old value and this step's speed, which smooths uneven moves: 10 units in 0.02 s
        // is 500, and from rest gives 250.
        float dt = Time::unscaledDeltaTime() > 0 ? Time::unscaledDeltaTime() : 1.0f / 30.0f;
        scroll->velocity = glm::mix(scroll->velocity, step / dt, 0.5f);
    }
}

void UiSystem::PointerUp(glm::vec2 position) {
    if (!pressActive_) return;
    pressActive_ = false;
    if (auto* scroll = dragScroll_.get()) scroll->dragging = false;
    // The control is taken out and the press state cleared before Click or Press runs, so a
    // handler that calls back into this system finds no press in progress.
    GameObject* control = pressed_.get();
    SetPressedState(control, false);
    pressed_ = nullptr;
    dragScroll_ = nullptr;
    if (dragging_ || !control) return;
    // Compares controls and not hit objects, so pressing a button's label and releasing on its
    // background still clicks.
    if (ControlOf(HitTest(position)) != control) return;  // released elsewhere
    if (auto* button = control->GetComponent<Button>()) {
        button->Click();
    } else if (auto* toggle = control->GetComponent<Toggle>()) {
        toggle->Press();
    }
}

}  // namespace engine::ui
