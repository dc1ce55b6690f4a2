// Checks of the catalogue that ships in content/: every id the code names as
// a default or a special case, a real choice in every browser sub-category,
// and every string number the screens ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "catalogue_test_support.h"

namespace {

using catalogue_test::ErrorLog;

// The names serve three ways in the toggle sprite test: as the row type to filter on, as the
// GetCategory key and as the middle of a sprite name. They must therefore match the data letter
// for letter, "tatoo" included; "hat" leads to "Btn_Cat_hat_On" and "Btn_Cat_hat_Off".
const char* const kSubCategories[] = {
    "hair",          "underwear",      "shirts",  "skirts",    "onepiece",        "socks",   "shoes",
    "skin",          "eyebrow",        "mascara", "eyeshadow", "eyeshadow_color", "cheek",   "cheek_color",
    "lens",          "lips",           "tatoo",   "hat",       "glasses",         "earring", "necklace",
    "left_bracelet", "right_bracelet", "facial",  "eyeball",   "animation",       "bg"};

// StyleDB keeps its lists in static storage, so one load serves the whole suite. The tests only
// read from it; one that unloaded or reloaded would change what the others see and invalidate row
// pointers.
class ShippedCatalogue : public ::testing::Test {
protected:
    // The content root has to be set before LoadDB reads from it. The log is opened after the
    // unload and just before the load, and its texts are copied out because it ends with this
    // function while the test that reports them runs later.
    static void SetUpTestSuite() {
        engine::Resources::SetContentRoot(VORNIKA_CONTENT_ROOT);
        StyleDB::UnloadDB();
        ErrorLog errors;
        StyleDB::LoadDB();
        loadErrors_ = errors.Texts();
    }
    // Unloading leaves no shipped rows behind for suites that run later in the same process.
    static void TearDownTestSuite() { StyleDB::UnloadDB(); }

    // Reads the JSON without StyleDB, because a loaded row can't show whether a member was absent
    // or really zero. A file that is missing or malformed makes the parse throw, which fails the
    // calling test.
    static nlohmann::json RawTable(const std::string& name) {
        std::ifstream in(std::filesystem::path(VORNIKA_CONTENT_ROOT) / "Resources" / "DB" / (name + ".json"));
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }

    // Rows the browser lists for a sub-category.
    static std::vector<const ItemDB*> BrowserRows(const std::string& type) {
        // The pointers lead into StyleDB's own list and hold only until the next load or unload. A
        // type without a list gives an empty result instead of a null to check for.
        std::vector<const ItemDB*> rows;
        if (const auto* list = StyleDB::GetItemDBList(type)) {
            for (const auto& row : *list) {
                // One list serves several types, so the filter is needed: asking for "skirts"
                // returns the whole clothes list, with shirts and shoes in it.
                if (row.type == type) rows.push_back(&row);
            }
        }
        return rows;
    }

    inline static std::vector<std::string> loadErrors_;
};

// Each logged line becomes a failure of its own, so one run shows all the load problems together.
TEST_F(ShippedCatalogue, LoadsWithoutAnyError) {
    for (const auto& line : loadErrors_) ADD_FAILURE() << line;
}

TEST_F(ShippedCatalogue, EveryDefaultAndSpecialItemExistsWithItsType) {
    struct Case {
        const char* type;
        int id;
    };
    // Ids are unique within a list, not across the catalogue: 0 appears here for "eyeshadow",
    // "skin", "bg" and "animation". The pair of type and id is what names an item.
    const Case cases[] = {{"hair", 34},        {"hair", 12},      {"eyebrow", 7},   {"mascara", 268},
                          {"eyeshadow", 0},    {"cheek", 2},      {"lens", 41},     {"lips", 8},
                          {"tatoo", 6},        {"underwear", 49}, {"skin", 0},      {"eyeshadow_color", 8},
                          {"cheek_color", 20}, {"bg", 0},         {"bg", 4},        {"skirts", 158},
                          {"neck_kara", 3},    {"animation", 0},  {"animation", 1}, {"animation", 2},
                          {"animation", 3},    {"animation", 4},  {"animation", 5}, {"animation", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        const ItemDB* row = StyleDB::GetItemDB(c.id, c.type);
        ASSERT_NE(row, nullptr);
        // GetItemDB uses the type only to choose the list and then matches the id alone, so a row
        // of another type could answer. This comparison catches that.
        EXPECT_EQ(row->type, c.type);
    }

    // Generic, because the expression and eyeball lists hold different row types. A null list
    // gives false before it is dereferenced.
    auto hasIndex = [](const auto* list, int id) {
        return list &&
               std::any_of(list->begin(), list->end(), [id](const auto& row) { return row.index == id; });
    };
    EXPECT_TRUE(hasIndex(StyleDB::Expressions(), 0));
    EXPECT_TRUE(hasIndex(StyleDB::Eyeballs(), 0));

    // Poses 5 and 6 are the seated ones; the others stand on the floor.
    for (int id = 0; id <= 6; ++id) {
        const ItemDB* pose = StyleDB::GetItemDB(id, "animation");
        ASSERT_NE(pose, nullptr);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; "Pose_Sit_" would not count.
        const bool seated = pose->prefab_name.rfind("Sit_", 0) == 0;
        // Comparing the two booleans works in both directions: a standing pose under id 5 fails,
        // and so does a seated one under id 3.
        EXPECT_EQ(seated, id == 5 || id == 6) << pose->prefab_name;
        EXPECT_GE(pose->offset_y, 0.0f);
        EXPECT_LT(pose->offset_y, 2.0f);
    }
}

TEST_F(ShippedCatalogue, CarriesTheSpecialCasesOfModelAssembly) {
    // True as soon as one row of the type satisfies the predicate; a type without rows gives false
    // and so fails the expectation.
    auto any = [](const std::string& type, auto pred) {
        for (const ItemDB* row : BrowserRows(type)) {
            if (pred(*row)) return true;
        }
        return false;
    };
    // Skirts must come in both kinds, with and without a texture of their own. The literal text
    // "null" counts as no texture, just like an empty string.
    EXPECT_TRUE(any("skirts", [](const ItemDB& r) { return !r.tex_name.empty() && r.tex_name != "null"; }));
    EXPECT_TRUE(any("skirts", [](const ItemDB& r) { return r.tex_name.empty() || r.tex_name == "null"; }));
    EXPECT_TRUE(
        any("onepiece", [](const ItemDB& r) { return r.add_type_1 == "neck_kara" && r.add_index_1 == 3; }));
    // The link -2 is no row id; the row check below accepts it only together with a type name,
    // here "hair".
    EXPECT_TRUE(any("hat", [](const ItemDB& r) { return r.add_type_1 == "hair" && r.add_index_1 == -2; }));
    EXPECT_TRUE(any("shoes", [](const ItemDB& r) { return r.offset_y != 0.0f; }));
}

// Presence is checked on the raw rows and links are resolved through StyleDB, so the test needs
// both the files and the loaded lists.
TEST_F(ShippedCatalogue, EveryItemRowIsWellFormed) {
    const char* files[] = {"hairs",      "cloths",    "underwear", "makeup",    "accesary",
                           "background", "animation", "color",     "attachitem"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // Uniqueness is per file, whatever the row types, because a lookup stops at the first row
        // with the id and would never reach a second one.
        std::set<int> ids;
        for (const auto& row : RawTable(file)) {
            const int id = row.value("index", -1000);
            EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
            // Without it a row would read as a link to item 0.
            EXPECT_TRUE(row.contains("add_index_1")) << "id " << id;
            const std::string type = row.value("type", "");
            const int link = row.value("add_index_1", 0);
            // A link from 0 up must lead to a row of the linked type, as "neck_kara" with 3 does.
            // Of the negative values, -1 passes with or without a type, -2 needs one, and -3 or
            // lower fails.
            if (link >= 0) {
                EXPECT_NE(StyleDB::GetItemDB(link, row.value("add_type_1", "")), nullptr) << "id " << id;
            } else {
                EXPECT_TRUE(link == -1 || (link == -2 && !row.value("add_type_1", "").empty()))
                    << "id " << id;
            }
            EXPECT_FALSE(row.value("icon_name", "").empty()) << "id " << id;
            // The colour check further down is separate because "lips" is both a texture and a
            // colour type: such a row needs tex_name and color but no prefab. A "skin" row needs
            // only color, and a "hair" row only prefab_name.
            if (StyleDB::IsTextureType(type)) {
                EXPECT_FALSE(row.value("tex_name", "").empty()) << "id " << id;
            } else if (!StyleDB::IsColorType(type)) {
                EXPECT_FALSE(row.value("prefab_name", "").empty()) << "id " << id;
            }
            if (StyleDB::IsColorType(type)) {
                EXPECT_TRUE(ParseHtmlString(row.value("color", "")).has_value()) << "id " << id;
            }
        }
    }
}

TEST_F(ShippedCatalogue, EverySubCategoryOffersARealChoiceAndHasItsToggleSprites) {
    for (const char* type : kSubCategories) {
        SCOPED_TRACE(type);
        std::size_t count = BrowserRows(type).size();
        // Expressions and eyeballs live in lists of their own, so the count from BrowserRows is
        // replaced for these two types.
        if (std::string(type) == "facial") count = StyleDB::Expressions()->size();
        if (std::string(type) == "eyeball") count = StyleDB::Eyeballs()->size();
        EXPECT_GE(count, std::string(type) == "hair" ? 12u : 8u);

        const CategoryDB* category = StyleDB::GetCategory(type);
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->select_img, std::string("Btn_Cat_") + type + "_On");
        EXPECT_EQ(category->deselet_img, std::string("Btn_Cat_") + type + "_Off");
    }
}

TEST_F(ShippedCatalogue, ExpressionsAndEyeballsAreUsable) {
    ASSERT_GE(StyleDB::Expressions()->size(), 8u);
    for (const ExpressionDB& e : *StyleDB::Expressions()) {
        SCOPED_TRACE(e.index);
        EXPECT_FALSE(e.icon_name.empty());
        for (auto [shape, weight] :
             {std::pair{e.eye, e.eye_value}, std::pair{e.eyelashes, e.eyelashes_value},
              std::pair{e.eyebrow, e.eyebrow_value}, std::pair{e.mouth, e.mouth_value}}) {
            // -1 lies just below the first shape index and is accepted as a value; weights run
            // from 0 to 100 inclusive.
            EXPECT_GE(shape, -1);
            EXPECT_GE(weight, 0);
            EXPECT_LE(weight, 100);
        }
    }
    ASSERT_GE(StyleDB::Eyeballs()->size(), 8u);
    for (const EyeballDB& e : *StyleDB::Eyeballs()) {
        SCOPED_TRACE(e.index);
        // A tiling of a quarter in both directions divides the sheet into four by four cells. 0.25
        // is exact in binary, so comparing floats for equality works here.
        EXPECT_EQ(e.tiling_x, 0.25f);
        EXPECT_EQ(e.tiling_y, 0.25f);
        for (float offset : {e.offset_x, e.offset_y}) {
            EXPECT_GE(offset, 0.0f);
            EXPECT_LE(offset, 0.75f);
            // Passes only for whole multiples of a quarter: 0.5 gives 2 and equals its truncation,
            // while 0.3 gives about 1.2 against 1 and would cut across two cells.
            EXPECT_EQ(offset * 4, static_cast<float>(static_cast<int>(offset * 4)));
        }
    }
}

TEST_F(ShippedCatalogue, CameraPresetsAndPaletteRunByListPosition) {
    const auto& cameras = StyleDB::CameraSettings();
    ASSERT_GE(cameras.size(), 4u);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(i);
        // Index and position must agree, so a gap, a duplicate or a reordered row fails here.
        EXPECT_EQ(cameras[i].index, static_cast<int>(i));
        // Pivots within the character's height; the camera within a sane distance.
        EXPECT_GT(cameras[i].orbiterHeight1_y, 0.0f);
        EXPECT_LT(cameras[i].orbiterHeight2_y, 9.0f);
        EXPECT_LT(cameras[i].pos_z1, 0.0f);
        EXPECT_LT(cameras[i].pos_z2, 0.0f);
    }
    // Preset 1 is the makeup close-up on the face.
    EXPECT_GT(cameras[1].orbiterHeight1_y, 7.0f);
    // Both values are negative, so the greater one is nearer to zero: -3 is closer in than -8.
    EXPECT_GT(cameras[1].pos_z1, cameras[0].pos_z1);

    const auto* palette = StyleDB::Pallets();
    ASSERT_NE(palette, nullptr);
    ASSERT_GE(palette->size(), 8u);
    for (std::size_t i = 0; i < palette->size(); ++i) {
        const PaletteDB& p = (*palette)[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.index, static_cast<int>(i));
        for (const std::string* colour : {&p.ui_color, &p.hair_color, &p.hair_color2, &p.brow_color,
                                          &p.hair_rimColor, &p.hair_specularColor}) {
            // The length admits only a hash sign with six digits, so a shorter or longer form
            // fails even if the parser would take it.
            EXPECT_EQ(colour->size(), 7u) << *colour;
            EXPECT_TRUE(ParseHtmlString(*colour).has_value()) << *colour;
        }
    }
}

TEST_F(ShippedCatalogue, EveryStringNumberHasAllThreeTextsAndItsPlaceholders) {
    std::vector<int> numbers = {8,   9,   10,  11,  12,  13,  21,  23,  24,  25,  26,  37,  40,  41,  44,
                                45,  46,  48,  63,  65,  66,  67,  69,  100, 101, 102, 103, 104, 105, 106,
                                107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 122,
                                123, 124, 125, 126, 130, 131, 132, 133, 134, 135, 170, 171, 172, 173, 175,
                                176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190};
    for (int n = 140; n <= 166; ++n) numbers.push_back(n);
    // 26 is in both sets, so its texts need {0} and {1}; 12 needs {0} alone, and a number in
    // neither set, such as 8, must have no placeholder.
    const std::set<int> withFirst = {12, 21, 26, 63};
    const std::set<int> withSecond = {26};

    for (int n : numbers) {
        SCOPED_TRACE(n);
        const StringSetDB* row = StyleDB::GetStringSet(n);
        ASSERT_NE(row, nullptr);
        for (const std::string* text : {&row->string_ko, &row->string_en, &row->string_jp}) {
            EXPECT_FALSE(text->empty());
            // Compares presence with expectation, so a placeholder lost in one translation fails
            // just as a surplus one does.
            EXPECT_EQ(text->find("{0}") != std::string::npos, withFirst.count(n) == 1) << *text;
            EXPECT_EQ(text->find("{1}") != std::string::npos, withSecond.count(n) == 1) << *text;
            // Any other brace would break composite formatting.
            std::string rest = *text;
            for (const char* placeholder : {"{0}", "{1}"}) {
                // The search restarts from the front after each removal, so repeated placeholders
                // go too, and it ends because the text shrinks by three characters each time.
                // "{0}{2}" leaves "{2}", which the check below rejects.
                for (auto at = rest.find(placeholder); at != std::string::npos; at = rest.find(placeholder)) {
                    rest.erase(at, 3);
                }
            }
            EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << *text;
        }
    }
    // The terms of use are long enough to scroll, in every language.
    const StringSetDB* terms = StyleDB::GetStringSet(24);
    for (const std::string* text : {&terms->string_ko, &terms->string_en, &terms->string_jp}) {
        EXPECT_GT(std::count(text->begin(), text->end(), '\n'), 15);
    }
}

}  // namespace
