#include "engine/ui/text.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"
#include "engine/text/font.h"

namespace engine::ui {

Text::Text() : font_(DefaultFont()) { raycastTarget = false; }

std::shared_ptr<Font> Text::DefaultFont() { return Resources::Load<Font>("font/default"); }

void Text::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    Graphic::Deserialize(data, reader);
    raycastTarget = data.value("raycastTarget", false);
    text_ = data.value("text", text_);
    fontSize = data.value("fontSize", fontSize);
    lineSpacing = data.value("lineSpacing", lineSpacing);
    wrap = data.value("wrap", wrap);
    bestFit = data.value("bestFit", bestFit);
    minSize = data.value("minSize", minSize);
    bold = data.value("bold", bold);
    if (auto it = data.find("font"); it != data.end() && it->is_string()) {
        if (auto font = Resources::Load<Font>(it->get<std::string>())) font_ = font;
    }
    static constexpr std::array<const char*, 9> names = {"upper-left",  "upper-center",  "upper-right",
                                                         "middle-left", "middle-center", "middle-right",
                                                         "lower-left",  "lower-center",  "lower-right"};
    if (auto it = data.find("align"); it != data.end() && it->is_string()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (*it == names[i]) alignment = static_cast<TextAnchor>(i);
        }
    }
}

}  // namespace engine::ui
