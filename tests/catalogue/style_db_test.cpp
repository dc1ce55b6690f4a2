/*
 * Pins down how StyleDB turns JSON tables into static lists, which list each type name leads to,
 * and what it answers and logs when something is absent or malformed. Tests on the CatalogueTest
 * fixture write small tables, call LoadDB and then look rows up, in that order, since lookups see
 * only what the last load stored. An ErrorLog opened around the calls collects the messages. The
 * lists and the locale mode are shared by the whole process, so each test has to set up the state
 * it relies on.
 */
#include "catalogue/style_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_test_support.h"

namespace {

using catalogue_test::CatalogueTest;
using catalogue_test::ErrorLog;

// Reduces rows to their ids in list order, so a single comparison checks both the order and the
// number of rows.
std::vector<int> Indices(const std::vector<ItemDB>& rows) {
    std::vector<int> out;
    for (const auto& row : rows) out.push_back(row.index);
    return out;
}

TEST(StyleDBBeforeLoad, CameraSettingsIsEmptyAndEveryOtherListIsAbsent) {
    // Another test in the same process may have filled the static lists, so the unloaded state is
    // made here and not assumed.
    StyleDB::UnloadDB();
    // Camera settings come back as a list that can be walked without a null check even before
    // loading; the other accessors return a pointer that has to be checked.
    EXPECT_TRUE(StyleDB::CameraSettings().empty());
    EXPECT_EQ(StyleDB::Expressions(), nullptr);
    EXPECT_EQ(StyleDB::Eyeballs(), nullptr);
    EXPECT_EQ(StyleDB::Animations(), nullptr);
    EXPECT_EQ(StyleDB::Pallets(), nullptr);

    ErrorLog errors;
    // A known type answers nothing quietly: the list is simply not there yet.
    EXPECT_EQ(StyleDB::GetItemDBList("hair"), nullptr);
    EXPECT_EQ(StyleDB::GetItemDB(34, "hair"), nullptr);
    EXPECT_TRUE(errors.Texts().empty());
    // Strings behave differently from items here: asking for one before loading does log, and the
    // answer is an empty text, not a null.
    EXPECT_EQ(StyleDB::GetStringByIndex(100), "");
    EXPECT_TRUE(errors.Has("GetString By Index with wrong index : 100"));
}

TEST(StyleDBInstance, StartsAsAnEmptyItemButtonTag) {
    // Besides its static catalogue, StyleDB has instances with an id and a type of their own. The
    // id starts at -1 because 0 is a real item id.
    StyleDB tag;
    EXPECT_EQ(tag.itemIndex, -1);
    EXPECT_EQ(tag.itemType, "");
}

TEST_F(CatalogueTest, LoadDBSortsTheItemListsByOrderAndKeepsFileOrderElsewhere) {
    // The orders 3, 1, 2, 2 belong to the ids 30, 10, 21, 20, which gives 10, 21, 20, 30 after a
    // stable sort. Ids 21 and 20 stand in falling order on purpose: a sort that broke ties by id
    // would swap them.
    WriteTable("hairs", R"([
        {"index": 30, "order": 3, "type": "hair", "add_index_1": -1},
        {"index": 10, "order": 1, "type": "hair", "add_index_1": -1},
        {"index": 21, "order": 2, "type": "hair", "add_index_1": -1},
        {"index": 20, "order": 2, "type": "hair", "add_index_1": -1}])");
    WriteTable("animation", R"([{"index": 1, "order": 9}, {"index": 2, "order": -4}])");
    WriteTable("attachitem", R"([{"index": 3, "order": 3}, {"index": 1, "order": 1}])");
    WriteTable("expression", R"([{"index": 7}, {"index": 2}])");

    StyleDB::LoadDB();
    // If loading appended, the hair list compared below would hold eight rows and the expression
    // list four.
    StyleDB::LoadDB();  // a second load replaces the lists, it does not add to them

    // Rows with equal order stay in file order (21 before 20).
    EXPECT_EQ(Indices(*StyleDB::hairs), (std::vector<int>{10, 21, 20, 30}));
    // Orders may be negative: -4 puts id 2 ahead of id 1 with its 9.
    EXPECT_EQ(Indices(*StyleDB::Animations()), (std::vector<int>{2, 1}));
    // These rows have an order too, 3 and 1, but this list isn't sorted by it and keeps the file's
    // sequence.
    EXPECT_EQ(Indices(*StyleDB::attachItems), (std::vector<int>{3, 1}));
    ASSERT_EQ(StyleDB::Expressions()->size(), 2u);
    EXPECT_EQ(StyleDB::Expressions()->front().index, 7);
}

TEST_F(CatalogueTest, GetItemDBTakesTheFirstRowWithTheIdWhateverItsType) {
    // After sorting, the glasses row comes first, so both types answer it.
    WriteTable("accesary", R"([
        {"index": 5, "order": 20, "type": "hat", "prefab_name": "Hat_A", "add_index_1": -1},
        {"index": 5, "order": 10, "type": "glasses", "prefab_name": "Glasses_A", "add_index_1": -1}])");
    StyleDB::LoadDB();

    // The type picks only the list. Both rows have id 5, and order 10 beats 20, so even a request
    // for "hat" gets the glasses. Ids must therefore be unique among all types that share a list.
    const ItemDB* hat = StyleDB::GetItemDB(5, "hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->prefab_name, "Glasses_A");
    EXPECT_EQ(StyleDB::GetItemDB(5, "glasses"), hat);
}

// Every list carries one row with its own id, so the row a lookup answers
// tells which list it searched.
TEST_F(CatalogueTest, EachTypeBrowsesAndLooksUpItsOwnList) {
    struct Table {
        const char* file;
        // Points to the static optional itself and not to its rows, because the table is filled in
        // before LoadDB creates them.
        std::optional<std::vector<ItemDB>>* list;
        int id;
    };
    // File and list names mostly agree, but "background" fills the list called effects.
    const Table tables[] = {{"hairs", &StyleDB::hairs, 1},           {"cloths", &StyleDB::cloths, 2},
                            {"underwear", &StyleDB::underwear, 3},   {"makeup", &StyleDB::makeup, 4},
                            {"accesary", &StyleDB::accesary, 5},     {"background", &StyleDB::effects, 6},
                            {"animation", &StyleDB::animations, 7},  {"color", &StyleDB::colors, 8},
                            {"attachitem", &StyleDB::attachItems, 9}};
    for (const auto& t : tables) {
        // The rows have no type at all, and the lookups below still find them, since only the id
        // is compared.
        WriteTable(t.file, "[{\"index\": " + std::to_string(t.id) + ", \"add_index_1\": -1}]");
    }
    StyleDB::LoadDB();

    using L = std::optional<std::vector<ItemDB>>*;
    const L none = nullptr;
    struct Case {
        const char* type;
        L browse;  // nullptr: GetItemDBList logs the unknown-type error
        L lookup;  // nullptr: GetItemDB answers nothing
        bool lookupLogs;
    };
    // Browsing and looking up don't cover the same names. "cloths", "makeup" and "neck_kara" can
    // only be looked up, "facial" can only be browsed, and "eyeball" has no list in either but is
    // still known to the lookup, which stays quiet about it.
    const Case cases[] = {
        {"hair", &StyleDB::hairs, &StyleDB::hairs, false},
        {"underwear", &StyleDB::underwear, &StyleDB::underwear, false},
        {"shirts", &StyleDB::cloths, &StyleDB::cloths, false},
        {"skirts", &StyleDB::cloths, &StyleDB::cloths, false},
        {"onepiece", &StyleDB::cloths, &StyleDB::cloths, false},
        {"socks", &StyleDB::cloths, &StyleDB::cloths, false},
        {"shoes", &StyleDB::cloths, &StyleDB::cloths, false},
        {"cloths", none, &StyleDB::cloths, false},
        {"skin", &StyleDB::colors, &StyleDB::colors, false},
        {"eyeshadow_color", &StyleDB::colors, &StyleDB::colors, false},
        {"cheek_color", &StyleDB::colors, &StyleDB::colors, false},
        {"eyebrow", &StyleDB::makeup, &StyleDB::makeup, false},
        {"mascara", &StyleDB::makeup, &StyleDB::makeup, false},
        {"eyeshadow", &StyleDB::makeup, &StyleDB::makeup, false},
        {"cheek", &StyleDB::makeup, &StyleDB::makeup, false},
        {"lens", &StyleDB::makeup, &StyleDB::makeup, false},
        {"lips", &StyleDB::makeup, &StyleDB::makeup, false},
        {"tatoo", &StyleDB::makeup, &StyleDB::makeup, false},
        {"ear", &StyleDB::makeup, &StyleDB::makeup, false},
        {"makeup", none, &StyleDB::makeup, false},
        {"hat", &StyleDB::accesary, &StyleDB::accesary, false},
        {"glasses", &StyleDB::accesary, &StyleDB::accesary, false},
        {"earring", &StyleDB::accesary, &StyleDB::accesary, false},
        {"necklace", &StyleDB::accesary, &StyleDB::accesary, false},
        {"left_bracelet", &StyleDB::accesary, &StyleDB::accesary, false},
        {"right_bracelet", &StyleDB::accesary, &StyleDB::accesary, false},
        {"bag", &StyleDB::accesary, &StyleDB::accesary, false},
        {"wings", &StyleDB::accesary, &StyleDB::accesary, false},
        {"ring", &StyleDB::accesary, &StyleDB::accesary, false},
        {"faceetc", &StyleDB::accesary, &StyleDB::accesary, false},
        {"accesary", &StyleDB::accesary, &StyleDB::accesary, false},
        {"facial", &StyleDB::accesary, none, false},
        {"eyeball", none, none, false},
        {"neck_kara", none, &StyleDB::attachItems, false},
        {"animation", &StyleDB::animations, &StyleDB::animations, false},
        {"bg", &StyleDB::effects, &StyleDB::effects, false},
        // Exact, case-sensitive strings: near misses are unknown to both calls.
        {"Hair", none, none, true},
        {"wing", none, none, true},
        {"eyeshadowColor", none, none, true},
        {"", none, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ErrorLog errors;
        const auto* list = StyleDB::GetItemDBList(c.type);
        if (c.browse) {
            // The first star reaches the optional and the second its vector, whose address is
            // compared: the call must return the very list, not an equal copy.
            EXPECT_EQ(list, &**c.browse);
        } else {
            EXPECT_EQ(list, nullptr);
            EXPECT_TRUE(errors.Has(std::string("item type : ") + c.type + " is not exist"));
        }

        // Drops the message from browsing, so the checks below see only what the lookups log.
        errors.Clear();
        // Tries all nine ids for the type. With "shirts" only id 2, the clothes row, may be found;
        // where no lookup list is expected, all nine must miss.
        for (const auto& t : tables) {
            const ItemDB* row = StyleDB::GetItemDB(t.id, c.type);
            EXPECT_EQ(row != nullptr, t.list == c.lookup) << "id " << t.id;
        }
        if (c.lookupLogs) {
            // 9 is the id of the last table in the loop, so this is the message of the final
            // lookup.
            EXPECT_TRUE(errors.Has(std::string("item ID : 9 Type : ") + c.type + " is not exist"));
        } else {
            // The streamed part is evaluated only when the expectation fails, so front() isn't
            // called on an empty list.
            EXPECT_TRUE(errors.Texts().empty()) << errors.Texts().front();
        }
    }
}

TEST(StyleDBTypes, TextureAndColourTypesAreExactStrings) {
    struct Case {
        const char* type;
        bool texture;
        bool colour;
    };
    // The two answers are independent: "lips" is both, "hair" neither. "Lips" and "eyeshadowColor"
    // show that neither case nor spelling is forgiven, and "makeup" that a list's name is not a
    // type here.
    const Case cases[] = {{"underwear", true, false},
                          {"eyebrow", true, false},
                          {"lens", true, false},
                          {"ear", true, false},
                          {"tatoo", true, false},
                          {"mascara", true, false},
                          {"cheek", true, false},
                          {"eyeshadow", true, false},
                          {"lips", true, true},
                          {"skin", false, true},
                          {"eyeshadow_color", false, true},
                          {"cheek_color", false, true},
                          {"Lips", false, false},
                          {"hair", false, false},
                          {"makeup", false, false},
                          {"eyeshadowColor", false, false},
                          {"facial", false, false},
                          {"", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(StyleDB::IsTextureType(c.type), c.texture);
        EXPECT_EQ(StyleDB::IsColorType(c.type), c.colour);
    }
}

TEST_F(CatalogueTest, GetCategoryAnswersTheFirstMatchingRowOrLogs) {
    // Two rows share the type, so the values checked below show that the earlier one answers.
    WriteTable("category", R"([
        {"type": "hair", "select_img": "Btn_Cat_hair_On", "deselet_img": "Btn_Cat_hair_Off"},
        {"type": "hair", "select_img": "second", "deselet_img": "second"}])");
    StyleDB::LoadDB();

    const CategoryDB* hair = StyleDB::GetCategory("hair");
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->select_img, "Btn_Cat_hair_On");
    EXPECT_EQ(hair->deselet_img, "Btn_Cat_hair_Off");

    ErrorLog errors;
    // "wings" is a type the item lists know, yet this table has no row for it, so the answer is
    // null and the miss is logged.
    EXPECT_EQ(StyleDB::GetCategory("wings"), nullptr);
    EXPECT_TRUE(errors.Has("Get Category DB :wings not found!"));
}

TEST_F(CatalogueTest, StringsFollowTheLocaleModeAndTheFirstRowWins) {
    WriteTable("stringset", R"([
        {"index": 122, "string_ko": "확인", "string_en": "OK", "string_jp": "はい"},
        {"index": 122, "string_ko": "x", "string_en": "second", "string_jp": "x"}])");
    StyleDB::LoadDB();

    // Modes 0, 1 and 2 select Korean, English and Japanese in that order.
    const std::pair<int, const char*> modes[] = {{0, "확인"}, {1, "OK"}, {2, "はい"}};
    for (const auto& [mode, text] : modes) {
        StyleDB::SetStringDBMode(mode);
        EXPECT_EQ(StyleDB::StringDBMode(), mode);
        EXPECT_EQ(StyleDB::GetStringByIndex(122), text);
    }

    ErrorLog errors;
    StyleDB::SetStringDBMode(1);
    // The same missing number gives an empty text from one call and a null row from the other, so
    // callers of GetStringSet need a null check.
    EXPECT_EQ(StyleDB::GetStringByIndex(999), "");
    EXPECT_TRUE(errors.Has("GetString By Index with wrong index : 999"));
    EXPECT_EQ(StyleDB::GetStringSet(999), nullptr);

    // The setter takes modes outside 0 to 2 without complaint; the error appears only when a text
    // is requested. Row 122 exists, so the message names the mode and not the number.
    for (int mode : {3, -1}) {
        StyleDB::SetStringDBMode(mode);
        EXPECT_EQ(StyleDB::GetStringByIndex(122), "");
        EXPECT_TRUE(errors.Has("GetString By Index with wrong locale index : " + std::to_string(mode)));
    }
}

TEST_F(CatalogueTest, MissingOrMalformedTablesLogAndLeaveTheirListEmpty) {
    struct Case {
        const char* text;  // nullptr: the file is missing
        const char* logged;
    };
    // Text that isn't an array of any kind gives one message for the whole table. An array with
    // wrong elements is accepted and complains per row: in the last case rows 0, 1 and 2 are all
    // dropped, and the message for row 2 is the one checked.
    const Case cases[] = {
        {nullptr, "catalogue DB/hairs: missing"},
        {"", "catalogue DB/hairs: not a JSON array of objects"},
        {"[{\"index\": 1,", "catalogue DB/hairs: not a JSON array of objects"},
        {"{\"index\": 1}", "catalogue DB/hairs: not a JSON array of objects"},
        {"null", "catalogue DB/hairs: not a JSON array of objects"},
        {"[3, \"x\", []]", "catalogue DB/hairs: row 2 is not an object; skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        if (c.text) {
            WriteTable("hairs", c.text);
        } else {
            RemoveTable("hairs");
        }
        // A good second table is written for each case to show that the failure stays within its
        // own table.
        WriteTable("cloths", R"([{"index": 158, "type": "skirts", "add_index_1": -1}])");
        ErrorLog errors;
        StyleDB::LoadDB();
        EXPECT_TRUE(errors.HasContaining(c.logged));
        // Present but empty, and the other tables still load.
        ASSERT_TRUE(StyleDB::hairs.has_value());
        EXPECT_TRUE(StyleDB::hairs->empty());
        EXPECT_NE(StyleDB::GetItemDB(158, "skirts"), nullptr);
    }
}

TEST_F(CatalogueTest, BadRowsAreSkippedAndWrongMembersReadAsZero) {
    // Row numbers in messages count positions in the file, including skipped rows: the text at the
    // front is row 0, so the skirt, though first in the loaded list, is reported as row 1.
    WriteTable("cloths", R"([
        "not a row",
        {"index": 156, "order": "first", "prefab_name": "Skirt_Mini01", "tex_name": null,
         "type": "skirts", "offset_y": "high", "add_type_1": "", "add_index_1": -1, "price": 300},
        {"index": 3.0, "order": 2.5, "prefab_name": 7, "type": "shirts", "add_index_1": 4294967296},
        {"index": 5, "type": "onepiece"}])");
    ErrorLog errors;
    StyleDB::LoadDB();

    // Only the element that isn't an object is lost; a wrong member costs its own value and not
    // the row.
    ASSERT_EQ(StyleDB::cloths->size(), 3u);
    EXPECT_TRUE(errors.Has("catalogue DB/cloths: row 0 is not an object; skipped"));

    const ItemDB* skirt = StyleDB::GetItemDB(156, "skirts");
    ASSERT_NE(skirt, nullptr);
    // All three kept rows end up with order 0, by a wrong type, a fraction and an absent member,
    // so the stable sort leaves them in file order.
    EXPECT_EQ(skirt->order, 0);
    EXPECT_EQ(skirt->offset_y, 0.0f);
    EXPECT_EQ(skirt->tex_name, "");  // JSON null reads like an absent member
    EXPECT_EQ(skirt->prefab_name, "Skirt_Mini01");
    EXPECT_EQ(skirt->add_index_1, -1);
    EXPECT_TRUE(errors.HasContaining("catalogue DB/cloths: row 1: member \"order\" is not an integer"));
    EXPECT_TRUE(errors.HasContaining("catalogue DB/cloths: row 1: member \"offset_y\" is not a number"));

    // A whole number written as 3.0 is still the id 3; 2.5 is not an order.
    const ItemDB* shirt = StyleDB::GetItemDB(3, "shirts");
    ASSERT_NE(shirt, nullptr);
    EXPECT_EQ(shirt->order, 0);
    EXPECT_EQ(shirt->prefab_name, "");
    // 4294967296 is 2 to the power 32, which would also become 0 if cut to 32 bits. The value
    // alone proves nothing; the range message below shows that it was rejected.
    EXPECT_EQ(shirt->add_index_1, 0);
    EXPECT_TRUE(errors.HasContaining("row 2: member \"order\" is not an integer"));
    EXPECT_TRUE(errors.HasContaining("row 2: member \"prefab_name\" is not a string"));
    EXPECT_TRUE(errors.HasContaining("row 2: member \"add_index_1\" is out of the 32-bit range"));

    // Missing members keep zero values without a complaint.
    const ItemDB* dress = StyleDB::GetItemDB(5, "onepiece");
    ASSERT_NE(dress, nullptr);
    // An absent link reads as 0, which is a valid id, and not as -1 for no link. That is why the
    // shipped tables are required to write the member out.
    EXPECT_EQ(dress->add_index_1, 0);
    EXPECT_FALSE(errors.HasContaining("row 3"));
}

}  // namespace
