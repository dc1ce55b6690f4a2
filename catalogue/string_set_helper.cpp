/*
 * Puts a numbered catalogue string into the Text beside it: Deserialize takes the number from the
 * scene data, and OnEnable looks the string up and writes it.
 */
#include "catalogue/string_set_helper.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "catalogue/style_db.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"

void StringSetHelper::OnEnable() {
    auto* text = gameObject().GetComponent<engine::ui::Text>();
    if (!text) {
        engine::Log::Error(
            fmt::format("StringSetHelper on {}: no Text component to fill", gameObject().Path()));
        return;
    }
    // Looked up anew on each enable, so a locale changed meanwhile shows only after the next one.
    // A wrong number yields "" and blanks the Text.
    text->SetText(StyleDB::GetStringByIndex(stringDBIndex));
}

void StringSetHelper::Deserialize(const nlohmann::json& data, engine::SceneReader&) {
    auto it = data.find("stringDBIndex");
    // An absent member keeps the default 0. A value such as 3.0 or "3" is no integer: it is logged
    // and also leaves the number as it was.
    if (it == data.end()) return;
    if (it->is_number_integer()) {
        stringDBIndex = it->get<int>();
    } else {
        engine::Log::Error(
            fmt::format("StringSetHelper: \"stringDBIndex\" is not an integer: {}", it->dump()));
    }
}
