/*
 * Cross-checks the loaded style catalogue against itself and against three sprite atlases, and
 * gathers what it finds as table-and-message pairs instead of stopping at the first. The atlases
 * are loaded first, since the later icon and sprite lookups share them. Item tables come next,
 * then expressions and eyeballs, sub-categories, palettes and camera presets. StyleDB has to be
 * loaded beforehand, because its static tables are read directly here.
 */
#include "tools/catalog/catalog_check.h"

#include <fmt/format.h>

#include "camera/camera_control.h"
#include "catalogue/html_color.h"
#include "catalogue/item_categories.h"
#include "catalogue/style_db.h"
#include "character/equip_position.h"
#include "engine/render/sprite_atlas.h"
#include "engine/resources/resources.h"
#include "persistence/save_data.h"

namespace {

// Pairs the name used in reports with a pointer to StyleDB's own optional table, so no rows are
// copied and StyleDB keeps ownership.
struct Tables {
    const char* path;
    const std::optional<std::vector<ItemDB>>* rows;
};

}  // namespace

std::vector<CatalogProblem> CheckCatalog(const std::set<std::pair<std::string, std::string>>& pendingRows) {
    std::vector<CatalogProblem> problems;
    auto report = [&](std::string table, std::string what) {
        problems.push_back({std::move(table), std::move(what)});
    };
    auto ui = engine::Resources::Load<engine::SpriteAtlas>("UI/ui_atlas");
    auto icons = engine::Resources::Load<engine::SpriteAtlas>("UI/icon_atlas");
    auto icons2 = engine::Resources::Load<engine::SpriteAtlas>("UI/icon_atlas2");
    // A missing atlas is reported once here; the lookups below then skip it, so it does not add a
    // problem for each row.
    if (!ui) report("UI/ui_atlas", "missing");
    if (!icons) report("UI/icon_atlas", "missing");
    if (!icons2) report("UI/icon_atlas2", "missing");

    auto checkIcon = [&](const std::string& table, const std::string& type, int index,
                         const std::string& icon) {
        // The type picks the atlas, so an icon present in the other atlas still counts as missing.
        auto& atlas = UsesSecondIconAtlas(type) ? icons2 : icons;
        if (atlas && !atlas->GetSprite(icon))
            report(table, fmt::format("{} {}: icon {} is not in {}", type, index, icon, atlas->path()));
    };

    const Tables tables[] = {{"DB/hairs", &StyleDB::hairs},           {"DB/cloths", &StyleDB::cloths},
                             {"DB/underwear", &StyleDB::underwear},   {"DB/makeup", &StyleDB::makeup},
                             {"DB/accesary", &StyleDB::accesary},     {"DB/background", &StyleDB::effects},
                             {"DB/animation", &StyleDB::animations},  {"DB/color", &StyleDB::colors},
                             {"DB/attachitem", &StyleDB::attachItems}};
    for (const auto& table : tables) {
        // The optional must be tested before it is dereferenced below. A table that loaded with no
        // rows is a problem too.
        if (!table.rows->has_value() || (*table.rows)->empty()) {
            report(table.path, "empty or missing");
            continue;
        }
        for (const ItemDB& row : **table.rows) {
            // add_index_1 has two checked meanings: zero or more links to the item with that index
            // and type, while -2 hides the slot of add_type_1. With -1, neither test applies and
            // the row passes.
            if (row.add_index_1 >= 0 && !StyleDB::GetItemDB(row.add_index_1, row.add_type_1))
                report(table.path, fmt::format("{} {}: linked item {} {} does not exist", row.type, row.index,
                                               row.add_type_1, row.add_index_1));
            if (row.add_index_1 == -2 && SaveData::ItemTypeToPos(row.add_type_1) == EquipPosition::None)
                report(table.path, fmt::format("{} {}: hides \"{}\", which has no slot", row.type, row.index,
                                               row.add_type_1));
            if (StyleDB::IsColorType(row.type) && !ParseHtmlString(row.color))
                report(table.path,
                       fmt::format("{} {}: colour \"{}\" does not parse", row.type, row.index, row.color));
            // This must pick the same name that the pending list uses, or a pending row would
            // still be asked for its icon.
            const std::string& asset = StyleDB::IsTextureType(row.type) ? row.tex_name : row.prefab_name;
            if (std::string(table.path) != "DB/attachitem" && !pendingRows.count({row.type, asset}))
                checkIcon(table.path, row.type, row.index, row.icon_name);
        }
    }
    // A null table is skipped without a report, unlike the item tables above. Pending rows are not
    // consulted for these icons.
    if (auto* rows = StyleDB::Expressions())
        for (auto& row : *rows) checkIcon("DB/expression", "facial", row.index, row.icon_name);
    if (auto* rows = StyleDB::Eyeballs())
        for (auto& row : *rows) checkIcon("DB/sight", "eyeball", row.index, row.icon_name);

    for (const std::string& type : BrowserSubCategories()) {
        const CategoryDB* category = nullptr;
        // There is no break, so when several rows share a type the last one is checked.
        if (StyleDB::categoryDB)
            for (auto& row : *StyleDB::categoryDB)
                if (row.type == type) category = &row;
        if (!category) {
            report("DB/category", fmt::format("no row for the sub-category {}", type));
            continue;
        }
        for (const std::string& sprite : {category->select_img, category->deselet_img})
            if (ui && !ui->GetSprite(sprite))
                report("DB/category", fmt::format("{}: sprite {} is not in UI/ui_atlas", type, sprite));
    }

    if (auto* rows = StyleDB::Pallets()) {
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const PaletteDB& row = (*rows)[i];
            // Index must equal position: rows indexed 0, 2 give "row 1 has index 2".
            if (row.index != static_cast<int>(i))
                report("DB/Palette", fmt::format("row {} has index {}", i, row.index));
            for (const std::string* c : {&row.ui_color, &row.hair_color, &row.hair_color2, &row.brow_color,
                                         &row.hair_rimColor, &row.hair_specularColor})
                if (!ParseHtmlString(*c))
                    report("DB/Palette", fmt::format("row {}: colour \"{}\" does not parse", i, *c));
        }
    }
    const auto& cameras = StyleDB::CameraSettings();
    for (std::size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i].index != static_cast<int>(i))
            report("DB/camera", fmt::format("row {} has index {}", i, cameras[i].index));
    // With no presets at all the loops around this do nothing, so this is the one camera report.
    if (cameras.size() < 2) report("DB/camera", "presets 0 (screenshot) and 1 (makeup) are needed");
    // A set the pinch cannot reach jumps her nearer (or farther) at the first pinch.
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        for (auto set : {CameraControl::MenuSet::Shown, CameraControl::MenuSet::Hidden}) {
            const CameraControl::PresetSet values = CameraControl::SetOf(cameras[i], set);
            // Distance and lens are judged together, so the message prints both values with their
            // limits, and either may be the cause. Shown is reported as set 1 and Hidden as set 2.
            if (CameraControl::IsWithinLimits(values)) continue;
            report("DB/camera",
                   fmt::format("row {} set {}: distance {:.2f} (the pinch keeps {} to {}) or lens {} (0, or "
                               "{} to {}) is out of reach",
                               i, set == CameraControl::MenuSet::Shown ? 1 : 2,
                               glm::length(values.distFromTarget), CameraControl::zoomMin,
                               CameraControl::zoomMax, values.fieldOfView, CameraControl::kMinFieldOfView,
                               CameraControl::kMaxFieldOfView));
        }
    }
    // An empty result means the catalogue passed; main merges this list with the asset problems
    // and exits with 1 if any remain.
    return problems;
}
