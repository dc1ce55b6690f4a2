// StyleDB: the read-only catalogue of everything the character can wear or
// have applied, and the localised string table.
//
// The lists are process-wide and filled once per run by LoadDB from the JSON
// text assets under "DB/". Before that every list but `cameraSettings` is
// absent (nullopt) and `cameraSettings` is empty. Queries go by item type
// string (compared exactly) and item id. A missing or malformed asset is
// logged and leaves its list present but empty, so the rest of the catalogue
// still works.
//
// The component itself carries only the instance fields that the item browser
// uses as the tag of an item button; the catalogue is never reached through
// an instance.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/camera_db.h"
#include "catalogue/category_db.h"
#include "catalogue/expression_db.h"
#include "catalogue/eyeball_db.h"
#include "catalogue/item_db.h"
#include "catalogue/palette_db.h"
#include "catalogue/string_set_db.h"
#include "engine/scene/component.h"

class StyleDB : public engine::Component {
public:
    // Item-button tag: the item the button stands for.
    int itemIndex = -1;
    std::string itemType;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<StyleDB>(*this); }

    // --- Catalogue lists, with the asset each is read from ---------------
    inline static std::optional<std::vector<ItemDB>> hairs;              // "DB/hairs"
    inline static std::optional<std::vector<ItemDB>> cloths;             // "DB/cloths"
    inline static std::optional<std::vector<ItemDB>> underwear;          // "DB/underwear"
    inline static std::optional<std::vector<ItemDB>> makeup;             // "DB/makeup"
    inline static std::optional<std::vector<ItemDB>> accesary;           // "DB/accesary"
    inline static std::optional<std::vector<ItemDB>> effects;            // "DB/background"
    inline static std::optional<std::vector<ExpressionDB>> expressions;  // "DB/expression"
    inline static std::optional<std::vector<StringSetDB>> stringSet;     // "DB/stringset"
    inline static std::optional<std::vector<CategoryDB>> categoryDB;     // "DB/category"
    inline static std::optional<std::vector<ItemDB>> animations;         // "DB/animation"
    inline static std::optional<std::vector<ItemDB>> colors;             // "DB/color"
    inline static std::optional<std::vector<ItemDB>> attachItems;        // "DB/attachitem"
    inline static std::optional<std::vector<EyeballDB>> eyeballs;        // "DB/sight"
    inline static std::optional<std::vector<PaletteDB>> pallets;         // "DB/Palette"
    inline static std::vector<CameraDB> cameraSettings;                  // "DB/camera"

    // Reads every list from its asset, replacing what it held, then sorts the
    // item lists (not attachItems) by ascending `order`.
    static void LoadDB();
    // Back to the state before the first LoadDB, locale included.
    static void UnloadDB();

    // The list the item browser shows for `type`; nullptr (logged) for a type
    // without one, nullptr (quietly) before the list is loaded.
    static const std::vector<ItemDB>* GetItemDBList(const std::string& type);
    // First row of the type's lookup list whose `index` is `itemID`, whatever
    // its type. nullptr quietly for no match and for "facial" and "eyeball"
    // (their rows live in expressions and eyeballs); logged for an unknown type.
    static const ItemDB* GetItemDB(int itemID, const std::string& type);
    static const CategoryDB* GetCategory(const std::string& type);
    static bool IsTextureType(const std::string& type);
    static bool IsColorType(const std::string& type);

    static const std::vector<CameraDB>& CameraSettings() { return cameraSettings; }
    static const std::vector<ExpressionDB>* Expressions() { return expressions ? &*expressions : nullptr; }
    static const std::vector<EyeballDB>* Eyeballs() { return eyeballs ? &*eyeballs : nullptr; }
    static const std::vector<ItemDB>* Animations() { return animations ? &*animations : nullptr; }
    static const std::vector<PaletteDB>* Pallets() { return pallets ? &*pallets : nullptr; }

    // --- Localised strings -------------------------------------------------
    // Locale of the string table: 0 Korean, 1 English, 2 Japanese.
    static int StringDBMode() { return stringDBMode; }
    static void SetStringDBMode(int mode) { stringDBMode = mode; }
    // First row with this number, in file order; nullptr if none.
    static const StringSetDB* GetStringSet(int index);
    // Text of string `index` in the current locale; "" (logged) when the row
    // or the locale is missing.
    static std::string GetStringByIndex(int index);

private:
    inline static int stringDBMode = 0;
};
