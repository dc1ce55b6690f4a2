/*
 * Sets up text fields with a shared default font and loads their settings, choosing the font by
 * name or weight.
 */
#include "engine/ui/text.h"

#include <array>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/text/font.h"
#include "engine/ui/ui_json.h"

namespace engine::ui {

Text::Text() : font_(DefaultFont()) {
    raycastTarget = false;
}

std::shared_ptr<Font> Text::DefaultFont() {
    auto font = Resources::Load<Font>("font/default");
    static bool reported = false;
    // With no content root set, a missing font is not reported and does not use up the single
    // report.
    if (!font && !reported && !Resources::ContentRoot().empty()) {
        reported = true;  // text fields without a font draw nothing; say so once
        Log::Error("font font/default is missing; text fields draw no text");
    }
    return font;
}

void Text::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    Graphic::Deserialize(data, reader);
    // The base call falls back to the present value; this second read makes a missing key mean
    // false for text.
    raycastTarget = data.value("raycastTarget", false);
    text_ = data.value("text", text_);
    fontSize = data.value("fontSize", fontSize);
    lineSpacing = data.value("lineSpacing", lineSpacing);
    wrap = data.value("wrap", wrap);
    bestFit = data.value("bestFit", bestFit);
    minSize = data.value("minSize", minSize);
    bold = data.value("bold", bold);
    // A named font wins over bold, and a failed load keeps the font already set.
    if (auto it = data.find("font"); it != data.end() && it->is_string()) {
        if (auto font = Resources::Load<Font>(it->get<std::string>())) font_ = font;
    } else if (bold) {
        if (auto font = Resources::Load<Font>("font/default-bold")) font_ = font;
    }
    alignment = ReadTextAnchor(data.value("align", nlohmann::json()), alignment);
}

}  // namespace engine::ui
