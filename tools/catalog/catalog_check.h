// CatalogCheck: what the shipped catalogue promises and the content must keep:
// linked items that exist, icons and category sprites that the atlases hold,
// colours that parse, palette and camera rows indexed 0, 1, 2, ... in order.
// `vornika-catalog check` runs it at build time; a problem fails the build.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

struct CatalogProblem {
    std::string table;  // "DB/cloths", "UI/icon_atlas", ...
    std::string what;
};

// Checks the loaded catalogue (StyleDB::LoadDB first) against the atlases
// under the current content root. `pendingRows` (type, asset name) are rows
// whose asset is still to be made: their icon, drawn from the asset, cannot
// be there yet and is not asked for.
std::vector<CatalogProblem> CheckCatalog(
    const std::set<std::pair<std::string, std::string>>& pendingRows = {});
