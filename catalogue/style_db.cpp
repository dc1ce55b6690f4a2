/*
 * Keeps the catalogue in static lists and answers queries on them by linear scan. LoadDB parses
 * one text asset per list and then sorts most of the item lists; it has to run before the queries
 * can find a row. Item queries first go through kTypes, which maps a type string to the list to
 * browse, the list to search and two flags, so a new item type needs a row there. Results are
 * pointers into the lists, not copies, so a later LoadDB or UnloadDB leaves earlier ones dangling.
 */
#include "catalogue/style_db.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "catalogue/catalogue_reader.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace {

using ItemList = std::optional<std::vector<ItemDB>>;

// How StyleDB answers for one item type string.
struct TypeEntry {
    // Views a string literal, so it stays valid for the whole run. Several types may share one
    // list: "shirts" and "shoes" both lead to `cloths`.
    std::string_view type;
    // Both list pointers address the static optional itself, not the vector inside it, so the
    // constant table stays right while lists are loaded, replaced and reset.
    ItemList* browse;  // nullptr: GetItemDBList logs the unknown-type error
    // nullptr: the rows live elsewhere ("facial" in expressions, "eyeball" in
    // eyeballs), so GetItemDB answers nothing without a log.
    ItemList* lookup;
    // Independent of `colour`: "lips" sets both flags, "skin" only the colour one and "hair"
    // neither.
    bool texture;
    bool colour;
};

// clang-format off
//        type               browse list            lookup list             texture colour
const std::array kTypes = {
    TypeEntry{"hair",            &StyleDB::hairs,       &StyleDB::hairs,        false,  false},
    TypeEntry{"underwear",       &StyleDB::underwear,   &StyleDB::underwear,    true,   false},
    TypeEntry{"shirts",          &StyleDB::cloths,      &StyleDB::cloths,       false,  false},
    TypeEntry{"skirts",          &StyleDB::cloths,      &StyleDB::cloths,       false,  false},
    TypeEntry{"onepiece",        &StyleDB::cloths,      &StyleDB::cloths,       false,  false},
    TypeEntry{"socks",           &StyleDB::cloths,      &StyleDB::cloths,       false,  false},
    TypeEntry{"shoes",           &StyleDB::cloths,      &StyleDB::cloths,       false,  false},
    TypeEntry{"cloths",          nullptr,               &StyleDB::cloths,       false,  false},
    TypeEntry{"skin",            &StyleDB::colors,      &StyleDB::colors,       false,  true},
    TypeEntry{"eyeshadow_color", &StyleDB::colors,      &StyleDB::colors,       false,  true},
    TypeEntry{"cheek_color",     &StyleDB::colors,      &StyleDB::colors,       false,  true},
    TypeEntry{"eyebrow",         &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"mascara",         &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"eyeshadow",       &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"cheek",           &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"lens",            &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"lips",            &StyleDB::makeup,      &StyleDB::makeup,       true,   true},
    TypeEntry{"tatoo",           &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"ear",             &StyleDB::makeup,      &StyleDB::makeup,       true,   false},
    TypeEntry{"makeup",          nullptr,               &StyleDB::makeup,       false,  false},
    TypeEntry{"hat",             &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"glasses",         &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"earring",         &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"necklace",        &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"left_bracelet",   &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"right_bracelet",  &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"bag",             &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"wings",           &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"ring",            &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"faceetc",         &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    TypeEntry{"accesary",        &StyleDB::accesary,    &StyleDB::accesary,     false,  false},
    // The browser lists expressions from `expressions`; asking accesary for
    // "facial" rows simply finds none.
    TypeEntry{"facial",          &StyleDB::accesary,    nullptr,                false,  false},
    TypeEntry{"eyeball",         nullptr,               nullptr,                false,  false},
    TypeEntry{"neck_kara",       nullptr,               &StyleDB::attachItems,  false,  false},
    TypeEntry{"animation",       &StyleDB::animations,  &StyleDB::animations,   false,  false},
    TypeEntry{"bg",              &StyleDB::effects,     &StyleDB::effects,      false,  false},
};
// clang-format on

const TypeEntry* FindType(std::string_view type) {
    // The whole string must match, case included. nullptr means the type is unknown, which callers
    // treat differently from a known type whose list pointer is nullptr.
    for (const auto& entry : kTypes) {
        if (entry.type == type) return &entry;
    }
    return nullptr;
}

// Reads one table. A missing or malformed asset leaves the list present but
// empty: the app can still start, and the log names the file to fix.
template <typename Record>
std::vector<Record> LoadTable(std::string_view resourcePath) {
    // Returns a plain vector, not an optional, so that assigning even an empty result makes the
    // list present. Queries can thus tell "loaded but empty" from "not loaded yet".
    auto asset = engine::Resources::LoadText(resourcePath);
    if (!asset) {
        engine::Log::Error(fmt::format("catalogue {}: missing", resourcePath));
        return {};
    }
    // Parsing has to come before the Unload below, because it reads the text held by the asset.
    auto rows = ReadCatalogueTable<Record>(resourcePath, asset->text);
    // The rows are all that is kept; the text is not needed again.
    engine::Resources::Unload(resourcePath);
    return rows ? std::move(*rows) : std::vector<Record>{};
}

// Dereferences the optional without a test, so the list must already be present; LoadTable ensures
// that even for a failed asset. Rows with order 20, 10, 10 end up as second, third, first.
void SortByOrder(ItemList& list) {
    // The order of rows with equal `order` is not promised; a stable sort
    // keeps them in file order so the browser is the same on every run.
    std::stable_sort(list->begin(), list->end(),
                     [](const ItemDB& a, const ItemDB& b) { return a.order < b.order; });
}

}  // namespace

// Each assignment drops the previous rows, and with them whatever pointers were handed out
// earlier. The chosen locale is left as it is.
void StyleDB::LoadDB() {
    hairs = LoadTable<ItemDB>("DB/hairs");
    cloths = LoadTable<ItemDB>("DB/cloths");
    underwear = LoadTable<ItemDB>("DB/underwear");
    makeup = LoadTable<ItemDB>("DB/makeup");
    accesary = LoadTable<ItemDB>("DB/accesary");
    effects = LoadTable<ItemDB>("DB/background");
    expressions = LoadTable<ExpressionDB>("DB/expression");
    stringSet = LoadTable<StringSetDB>("DB/stringset");
    categoryDB = LoadTable<CategoryDB>("DB/category");
    animations = LoadTable<ItemDB>("DB/animation");
    colors = LoadTable<ItemDB>("DB/color");
    attachItems = LoadTable<ItemDB>("DB/attachitem");
    eyeballs = LoadTable<EyeballDB>("DB/sight");
    pallets = LoadTable<PaletteDB>("DB/Palette");
    // A plain vector without an absent state: before loading and after a failed load it looks the
    // same, empty.
    cameraSettings = LoadTable<CameraDB>("DB/camera");

    // attachItems stays in file order: its only type, "neck_kara", has no browse list, so its rows
    // are found by id and not shown in sequence. A new list that the browser shows belongs in this
    // loop.
    for (ItemList* list : {&hairs, &cloths, &underwear, &makeup, &accesary, &animations, &colors, &effects}) {
        SortByOrder(*list);
    }
}

void StyleDB::UnloadDB() {
    // reset() rather than clear(), so the lists become absent again and the accessors return
    // nullptr instead of an empty list.
    for (ItemList* list :
         {&hairs, &cloths, &underwear, &makeup, &accesary, &effects, &animations, &colors, &attachItems}) {
        list->reset();
    }
    expressions.reset();
    stringSet.reset();
    categoryDB.reset();
    eyeballs.reset();
    pallets.reset();
    cameraSettings.clear();
    // Goes back to Korean, so a caller that wants another locale has to set it again after
    // unloading.
    stringDBMode = 0;
}

const std::vector<ItemDB>* StyleDB::GetItemDBList(const std::string& type) {
    const TypeEntry* entry = FindType(type);
    // A known type without a browse list, such as "cloths" or "eyeball", takes the same logged
    // path as an unknown one.
    if (!entry || !entry->browse) {
        engine::Log::Error(fmt::format("item type : {} is not exist", type));
        return nullptr;
    }
    // The address of the vector inside the static optional. The list is not filtered: "hat"
    // returns all of `accesary`, glasses and bags included, and the caller has to tell rows apart
    // by their `type`.
    return entry->browse->has_value() ? &**entry->browse : nullptr;
}

const ItemDB* StyleDB::GetItemDB(int itemID, const std::string& type) {
    const TypeEntry* entry = FindType(type);
    if (!entry) {
        engine::Log::Error(fmt::format("item ID : {} Type : {} is not exist", itemID, type));
        return nullptr;
    }
    // The pointer is tested before the optional it leads to. Both cases stay quiet, as the type
    // itself is valid.
    if (!entry->lookup || !entry->lookup->has_value()) return nullptr;
    // The row's own type is not compared: asking for id 5 as "hat" returns row 5 of `accesary`
    // even if it is a bag. This relies on ids being unique within the whole list.
    for (const ItemDB& row : **entry->lookup) {
        if (row.index == itemID) return &row;
    }
    return nullptr;
}

const CategoryDB* StyleDB::GetCategory(const std::string& type) {
    if (categoryDB) {
        for (const CategoryDB& row : *categoryDB) {
            if (row.type == type) return &row;
        }
    }
    // Reached both when no row matches and when the table is not loaded, so a call made too early
    // is logged as "not found" too.
    engine::Log::Error(fmt::format("Get Category DB :{} not found!", type));
    return nullptr;
}

bool StyleDB::IsTextureType(const std::string& type) {
    // An unknown type gives false without a log, so callers can ask about any string.
    const TypeEntry* entry = FindType(type);
    return entry && entry->texture;
}

bool StyleDB::IsColorType(const std::string& type) {
    const TypeEntry* entry = FindType(type);
    return entry && entry->colour;
}

const StringSetDB* StyleDB::GetStringSet(int index) {
    if (!stringSet) return nullptr;
    for (const StringSetDB& row : *stringSet) {
        if (row.index == index) return &row;
    }
    return nullptr;
}

// Returns a copy, so unlike the row pointers the text outlives a reload. The row is checked first:
// with both a wrong number and a wrong locale, only the number is logged.
std::string StyleDB::GetStringByIndex(int index) {
    const StringSetDB* row = GetStringSet(index);
    if (!row) {
        engine::Log::Error(fmt::format("GetString By Index with wrong index : {}", index));
        return "";
    }
    // SetStringDBMode takes any integer unchecked, so a bad locale first shows here. Mode 1
    // returns string_en, while mode 3 logs and returns "".
    switch (stringDBMode) {
        case 0:
            return row->string_ko;
        case 1:
            return row->string_en;
        case 2:
            return row->string_jp;
        default:
            engine::Log::Error(fmt::format("GetString By Index with wrong locale index : {}", stringDBMode));
            return "";
    }
}
