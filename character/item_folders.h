// Where an item's asset lives: "Item/" + the folder of its type + the asset
// name (prefab_name for models, tex_name for pictures). One table for the
// model assembly that loads the assets and the build's catalogue check that
// makes sure they are there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "Hair/", "Cloths/", ...; nothing for a type without a folder.
std::optional<std::string_view> ItemFolder(std::string_view itemType);

// Whether the type's asset is a model (.glb) rather than a picture; colour
// items ("color", "eyeshadowColor", ...) and animations have no item asset.
bool IsModelItemType(std::string_view itemType);
