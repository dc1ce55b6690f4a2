#include "frame_caption.h"

#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace lookbook {

FrameCaption::FrameCaption(Backing backing) {
    auto* canvasObject = engine::GameObject::Create("Lookbook Canvas");
    canvasObject->AddComponent<engine::ui::Canvas>()->referenceResolution = {1080, 1920};
    canvasObject->AddComponent<engine::ui::RectTransform>();
    auto* captionObject = engine::GameObject::Create("Caption", canvasObject);
    auto* rect = captionObject->AddComponent<engine::ui::RectTransform>();
    // UI space runs down from the top.
    rect->anchorMin = {0.0f, 0.0f};
    rect->anchorMax = {1.0f, 0.0f};
    rect->pivot = {0.5f, 0.0f};
    if (backing == Backing::Light) {
        // A thin band on the frame's edge, see-through: what is under it still shows.
        rect->sizeDelta = {0.0f, 84.0f};
        rect->anchoredPosition = {0.0f, 0.0f};
        auto* band = captionObject->AddComponent<engine::ui::Image>();  // no sprite: a plain fill
        band->color = engine::Color{1.0f, 1.0f, 1.0f, 0.72f};
    } else {
        rect->sizeDelta = {-40.0f, 110.0f};
        rect->anchoredPosition = {0.0f, 20.0f};
    }
    text_ = captionObject->AddComponent<engine::ui::Text>();
    text_->fontSize = backing == Backing::Light ? 50.0f : 54.0f;
    text_->color = engine::Color{0.16f, 0.1f, 0.2f, 1.0f};
}

void FrameCaption::SetText(const std::string& text) {
    text_->SetText(text);
}

}  // namespace lookbook
