// GameContext: the locale of the string table and the font of the text fields.
#include <fmt/format.h>

#include "app/game_context.h"
#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/text/font.h"
#include "engine/ui/text.h"

// Mode 1 is set first and stays for every language but an exact "ko" (mode 0) or "ja" (mode 2); a
// tag such as "ja-JP" would keep mode 1 and the present font.
void GameContext::InitLocaleBySystemSetting() {
    StyleDB::SetStringDBMode(1);
    std::string language = engine::Platform::Current().SystemLanguage();
    if (language == "ko") {
        StyleDB::SetStringDBMode(0);
    } else if (language == "ja") {
        StyleDB::SetStringDBMode(2);
    }
    if (StyleDB::StringDBMode() == 2) UpdateFont("migu-1p-regular");
}

void GameContext::UpdateFont(const std::string& fontResourceName) {
    auto font = engine::Resources::Load<engine::Font>("font/" + fontResourceName);
    if (!font)
        engine::Log::Error("font/" + fontResourceName + " is missing; the text fields keep their font");
    std::shared_ptr<engine::Font> previous;
    // Inactive objects are included, so panels hidden at this moment also change font instead of
    // showing the old one when opened.
    for (auto* text : gameObject().GetComponentsInChildren<engine::ui::Text>(engine::IncludeInactive::Yes)) {
        engine::Log::Debug("Text Component Name : " + (text->gameObject().parent()
                                                           ? text->gameObject().parent()->name()
                                                           : std::string()));
        // Read before SetFont replaces it: afterwards it would equal the new font and the unload
        // below would be skipped. The first font found is the one remembered.
        if (!previous && text->font()) previous = text->font();
        if (font) text->SetFont(font);
    }
    // The old font's memory goes once no field holds it.
    if (previous && font && previous != font) engine::Resources::Unload(previous->path());
}
