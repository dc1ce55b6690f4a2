// AssetCheck: the assets that the catalogue's rows name, under the content
// root: each model or picture exists in its type's folder and loads, and a
// model has what its slot needs (a mesh; a garment its own copy of the
// skeleton; a top the "Head" that the neck look-at and the head scale use).
// Every animation row names a state of the character's animator controller.
//
// The catalogue runs ahead of the content: rows whose asset is still to be
// made are listed in a pending list (one "type name" line each). A pending
// row without its asset is reported as pending, not as a problem; a row
// outside the list without its asset is a problem, and so is a listed row
// whose asset is there (the list must stay true).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/catalog/catalog_check.h"

struct PendingAsset {
    std::string type;
    std::string name;
    auto operator<=>(const PendingAsset&) const = default;
};

struct AssetReport {
    std::vector<CatalogProblem> problems;
    std::vector<PendingAsset> pending;  // listed and still missing
    std::vector<PendingAsset> missing;  // every row whose asset is missing, listed or not
    int checked = 0;                    // assets found and checked
};

// Reads a pending list: "type name" per line, '#' comments and blank lines
// skipped. A malformed line is a problem.
std::set<PendingAsset> ReadPendingAssets(const std::filesystem::path& file,
                                         std::vector<CatalogProblem>& problems);

// Checks the loaded catalogue (StyleDB::LoadDB first) against the assets under
// the current content root. The model and animation loaders must be registered.
AssetReport CheckCatalogAssets(const std::set<PendingAsset>& pending);
