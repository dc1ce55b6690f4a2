// HTML colour strings of the catalogue: "#RRGGBB" and "#RRGGBBAA", and the
// short forms "#RGB" and "#RGBA" (hex digits in either case; alpha opaque
// when not given). Colour names are not accepted: the catalogue always spells
// colours out. This is the one parser of catalogue colours: the screens that
// apply them, the build's catalogue check and the asset generator all use it,
// so a colour that passes the check is the colour that is drawn.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/color.h"

// nullopt for anything that is not one of the four forms.
std::optional<engine::Color> ParseHtmlString(std::string_view text);
