// RigCheck: what the character and the catalogue's assets need of each
// other beyond being there.
//
// - The character model holds every object that the character prefab's
//   model assembly binds (the attachment bones: hair and shoe targets, the
//   hands, the face meshes, the body parts, the colliders).
// - An item that carries a copy of the skeleton (garments, shoes, the
//   necklace) holds every bone of the character's skeleton, under the same
//   parent, since the shared animator drives them by name.
// - A picture has the size and the channels its type is painted for
//   (PictureRule): the face layers share the face's front projection, the
//   brows, lashes and pupil sheet their own strips, underwear the body's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/catalog/catalog_check.h"

// The picture an item type's tex_name must be.
struct PictureRule {
    int width = 0;
    int height = 0;
    int channels = 0;  // 4: RGBA (coverage in alpha); 3: RGB
};

// The rule for a texture item type; nothing for a type without one.
std::optional<PictureRule> PictureRuleFor(std::string_view type);

// Checks the loaded catalogue (StyleDB::LoadDB first) and the character
// under the current content root. The model loader must be registered.
std::vector<CatalogProblem> CheckRigAndPictures();
