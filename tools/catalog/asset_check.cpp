/*
 * Walks the rows of the loaded catalogue, works out which file each one names, and tests that the
 * file exists, loads and suits its slot. The pending list is read first and passed in; it decides
 * whether a missing file counts as pending or as a problem. Faults are collected in the report
 * instead of stopping the run, so one pass shows them all. Poses are handled apart at the end,
 * because they name states of one shared animator controller and not files of their own.
 */
#include "tools/catalog/asset_check.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

#include "catalogue/style_db.h"
#include "character/equip_position.h"
#include "character/item_folders.h"
#include "engine/animation/animator_controller.h"
#include "engine/media/png.h"
#include "engine/render/mesh_renderer.h"
#include "engine/resources/gltf_model.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"

namespace {

constexpr const char* kAnimatorController = "Character/Girl 01 Animator";

// Points at the catalogue's own optional, so a table that was never loaded can be told from one
// that is loaded but empty.
struct Table {
    const char* path;
    const std::optional<std::vector<ItemDB>>* rows;
};

bool IsGarmentSlot(EquipPosition slot) {
    return slot == EquipPosition::UpperCloth || slot == EquipPosition::MiddleCloth ||
           slot == EquipPosition::LowerCloth;
}

// What the slot needs of the model's tree, as problems.
std::vector<std::string> ModelShortcomings(const engine::GameObject& root, const std::string& type) {
    // Gathers every shortcoming instead of returning at the first; a top can collect up to four.
    // Inactive objects are searched as well, so a mesh that starts switched off still counts.
    std::vector<std::string> missing;
    if (root.GetComponentsInChildren<engine::MeshRenderer>(engine::IncludeInactive::Yes).empty())
        missing.push_back("it has no mesh");
    const EquipPosition slot = ItemTypeToPos(type);
    if (IsGarmentSlot(slot)) {
        if (!root.FindDeep("Hips")) missing.push_back("it has no copy of the skeleton (no \"Hips\")");
        if (root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(engine::IncludeInactive::Yes).empty())
            missing.push_back("it has no skinned mesh");
    }
    // Asked of tops alone, on top of the garment checks above, which cover this slot too.
    if (slot == EquipPosition::UpperCloth && !root.FindDeep("Head"))
        missing.push_back("a top needs the object \"Head\"");
    return missing;
}

}  // namespace

std::set<PendingAsset> ReadPendingAssets(const std::filesystem::path& file,
                                         std::vector<CatalogProblem>& problems) {
    std::set<PendingAsset> pending;
    std::ifstream in(file);
    if (!in) {
        // The empty set returned here makes every missing asset a problem later on, so the
        // unreadable list is reported as well.
        problems.push_back({"pending assets", fmt::format("{} cannot be read", file.string())});
        return pending;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The comment is cut before the words are split, so "hair bob # later" reads as the two
        // words "hair" and "bob".
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        PendingAsset entry;
        std::string extra;
        // No first word means a blank or comment-only line, which is skipped without a report.
        if (!(words >> entry.type)) continue;
        // The third read must fail for the line to be good: "hair long bob" is rejected, so names
        // with spaces cannot be listed. The line number still counts skipped lines, because the
        // loop header advances it.
        if (!(words >> entry.name) || (words >> extra)) {
            problems.push_back(
                {"pending assets", fmt::format("{}:{}: not \"type name\"", file.string(), number)});
            continue;
        }
        pending.insert(entry);
    }
    return pending;
}

AssetReport CheckCatalogAssets(const std::set<PendingAsset>& pending) {
    AssetReport report;
    auto problem = [&](std::string table, std::string what) {
        report.problems.push_back({std::move(table), std::move(what)});
    };

    // Colours and animations are left out: colour rows have no file, and animations are checked
    // against the controller below.
    const Table tables[] = {{"DB/hairs", &StyleDB::hairs},           {"DB/cloths", &StyleDB::cloths},
                            {"DB/underwear", &StyleDB::underwear},   {"DB/makeup", &StyleDB::makeup},
                            {"DB/accesary", &StyleDB::accesary},     {"DB/background", &StyleDB::effects},
                            {"DB/attachitem", &StyleDB::attachItems}};
    std::set<PendingAsset> seen;
    for (const auto& table : tables) {
        if (!table.rows->has_value()) continue;  // the catalogue check reports it
        for (const ItemDB& row : **table.rows) {
            if (StyleDB::IsColorType(row.type)) continue;
            const auto folder = ItemFolder(row.type);
            if (!folder) {
                problem(table.path, fmt::format("{} {}: the type has no asset folder", row.type, row.index));
                continue;
            }
            // This one flag picks the name column, the file extension and the loader, so the three
            // always agree.
            const bool model = IsModelItemType(row.type);
            const std::string& name = model ? row.prefab_name : row.tex_name;
            if (name.empty()) {
                problem(table.path, fmt::format("{} {}: names no {}", row.type, row.index,
                                                model ? "prefab_name" : "tex_name"));
                continue;
            }
            const PendingAsset key{row.type, name};
            // The key is recorded before the file is looked up, so an asset shared by several rows
            // is reported and counted once, under the first row that names it.
            if (!seen.insert(key).second) continue;  // two rows may share one asset
            // Nothing is put between folder and name, so the separating slash has to come from
            // ItemFolder's result.
            const std::string resource = "Item/" + std::string(*folder) + name;
            const auto file = engine::Resources::Resolve(resource, {model ? ".glb" : ".png"});
            if (!file) {
                // Goes into the missing list whether or not it is pending; only the split below
                // depends on the list.
                report.missing.push_back(key);
                if (pending.count(key))
                    report.pending.push_back(key);
                else
                    problem(table.path, fmt::format("{} {}: {} is missing", row.type, row.index, resource));
                continue;
            }
            // A stale entry is a problem, but the file is still counted and checked like any
            // other.
            if (pending.count(key))
                problem(table.path, fmt::format("{} {}: {} is there but listed as pending", row.type,
                                                row.index, resource));
            // Counted before loading, so files that turn out to be broken are included.
            ++report.checked;
            if (model) {
                auto asset = engine::ModelAsset::LoadFile(*file);
                if (!asset) {
                    problem(table.path, fmt::format("{} {}: {} does not load: {}", row.type, row.index,
                                                    resource, asset.error()));
                    continue;
                }
                for (const std::string& shortcoming : ModelShortcomings(asset.value()->root(), row.type))
                    problem(table.path,
                            fmt::format("{} {}: {}: {}", row.type, row.index, resource, shortcoming));
            } else if (auto image = engine::LoadPngFile(*file); !image) {
                problem(table.path, fmt::format("{} {}: {} is not a picture: {}", row.type, row.index,
                                                resource, image.error()));
            }
        }
    }

    // Every pose row is a state of the controller that every part shares.
    auto controller = engine::Resources::Load<engine::AnimatorController>(kAnimatorController);
    // One problem stands for the whole table here, instead of one for each pose row.
    if (!controller) {
        problem("DB/animation", fmt::format("the animator controller {} is missing", kAnimatorController));
    } else if (StyleDB::animations) {
        for (const ItemDB& row : *StyleDB::animations) {
            // A state in any layer will do, and the name must match exactly.
            bool found = false;
            for (const auto& layer : controller->layers)
                for (const auto& state : layer.states) found = found || state.name == row.prefab_name;
            if (!found)
                problem("DB/animation", fmt::format("animation {}: {} is not a state of {}", row.index,
                                                    row.prefab_name, kAnimatorController));
        }
    }
    return report;
}
