// Text: a UTF-8 text field drawn with a FreeType font. The font is an asset
// ("font/default"); UpdateFont-style swaps replace it on every field.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_anchor.h"

namespace engine {
class Font;
}  // namespace engine

namespace engine::ui {

class Text : public Graphic {
public:
    Text();

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> font) { font_ = std::move(font); }

    float fontSize = 48.0f;  // reference pixels
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    // Shrinks the size (down to minSize) until the text fits its rect.
    bool bestFit = true;
    float minSize = 20.0f;
    bool bold = false;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }

    // The font every new text field gets.
    static std::shared_ptr<Font> DefaultFont();

private:
    std::string text_;
    std::shared_ptr<Font> font_;
};

}  // namespace engine::ui
