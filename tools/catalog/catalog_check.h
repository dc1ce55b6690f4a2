// CatalogCheck: what the shipped catalogue promises and the content must keep:
// linked items that exist, icons and category sprites that the atlases hold,
// colours that parse, palette and camera rows indexed 0, 1, 2, ... in order.
// `vornika-catalog check` runs it at build time; a problem fails the build.
#pragma once

#include <string>
#include <vector>

struct CatalogProblem {
    std::string table;  // "DB/cloths", "UI/icon_atlas", ...
    std::string what;
};

// Checks the loaded catalogue (StyleDB::LoadDB first) against the atlases
// under the current content root.
std::vector<CatalogProblem> CheckCatalog();
