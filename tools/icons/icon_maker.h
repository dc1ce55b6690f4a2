// IconMaker: one icon card per catalogue icon name, pictured from the item
// itself in the studio by the rules of its type, and the two icon atlases
// ("UI/icon_atlas", "UI/icon_atlas2") packed from them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"
#include "icon_rules.h"

namespace studio {
class Studio;
}

namespace icons {

// One icon to draw: the first catalogue row that names it.
struct IconJob {
    std::string iconName;
    std::string type;
    int id = 0;
    std::string color;  // colour items
    std::string asset;  // the model or picture it is drawn from (prefab_name or tex_name)
};

// Every icon name of the loaded catalogue (StyleDB::LoadDB first), once,
// in table order: the item tables, then expressions and eyeballs.
std::vector<IconJob> CatalogueIcons();

// The card of one icon; an empty image when the item cannot be pictured
// (logged on stderr).
engine::Image MakeIcon(studio::Studio& studio, const IconRules& rules, const IconJob& job);

// Post-passes on a straight-alpha RGBA card.
void FlattenToColor(engine::Image& card, glm::vec3 color);
void DrawSwatch(engine::Image& card, glm::vec3 centreAndRadius, glm::vec4 color);
void RoundCorners(engine::Image& card, float radius);
// A contour of `width` pixels in `color` behind the ink.
void DrawEdge(engine::Image& card, glm::vec3 color, float width);

}  // namespace icons
