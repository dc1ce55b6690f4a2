// HTML colour strings of the catalogue: "#RGB", "#RGBA", "#RRGGBB" and
// "#RRGGBBAA" (hex digits in either case; alpha opaque when not given).
// Colour names are not accepted: the catalogue always spells colours out.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/color.h"

// nullopt for anything that is not one of the four forms.
std::optional<engine::Color> ParseHtmlString(std::string_view text);
