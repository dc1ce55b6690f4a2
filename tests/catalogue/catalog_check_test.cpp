// The catalogue checker passes the shipped content and names the rows that
// break its promises.
#include "tools/catalog/catalog_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "catalogue/style_db.h"
#include "engine/render/render_assets.h"
#include "engine/resources/resources.h"
#include "support/temp_dir.h"

namespace {

std::vector<CatalogProblem> CheckAt(const std::filesystem::path& root) {
    engine::Resources::SetContentRoot(root);
    engine::RegisterRenderAssetLoaders();
    StyleDB::LoadDB();
    auto problems = CheckCatalog();
    StyleDB::UnloadDB();
    engine::Resources::UnloadAll();
    return problems;
}

void Edit(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json rows = nlohmann::json::parse(std::ifstream(file));
    change(rows);
    std::ofstream(file) << rows.dump();
}

}  // namespace

TEST(CatalogCheck, TheShippedCatalogueKeepsItsPromises) {
    auto problems = CheckAt(VORNIKA_CONTENT_ROOT);
    for (auto& p : problems) ADD_FAILURE() << p.table << ": " << p.what;
}

TEST(CatalogCheck, BrokenLinksIconsSpritesAndIndicesAreNamed) {
    test_support::TempDir temp;
    const auto root = temp.Create("Resources").parent_path();
    for (const char* dir : {"DB", "UI"})
        std::filesystem::copy(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources" / dir,
                              root / "Resources" / dir, std::filesystem::copy_options::recursive);
    auto db = root / "Resources/DB";
    Edit(db / "cloths.json", [](nlohmann::json& rows) {
        rows[0]["add_type_1"] = "neck_kara";
        rows[0]["add_index_1"] = 9999;
        rows[1]["icon_name"] = "icon_nowhere";
    });
    Edit(db / "category.json", [](nlohmann::json& rows) { rows[0]["select_img"] = "Btn_Nowhere"; });
    Edit(db / "Palette.json", [](nlohmann::json& rows) {
        rows[1]["index"] = 7;
        rows[2]["ui_color"] = "#f80";  // a short form: fine
        rows[3]["hair_color"] = "#f8";
    });

    std::string all;
    for (auto& p : CheckAt(root)) all += p.table + ": " + p.what + "\n";
    EXPECT_NE(all.find("linked item neck_kara 9999 does not exist"), std::string::npos) << all;
    EXPECT_NE(all.find("icon icon_nowhere"), std::string::npos) << all;
    EXPECT_NE(all.find("sprite Btn_Nowhere"), std::string::npos) << all;
    EXPECT_NE(all.find("DB/Palette: row 1 has index 7"), std::string::npos) << all;
    EXPECT_NE(all.find("DB/Palette: row 3: colour \"#f8\" does not parse"), std::string::npos) << all;
    EXPECT_EQ(all.find("#f80"), std::string::npos) << all;
}
