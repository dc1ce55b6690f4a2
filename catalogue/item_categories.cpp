/*
 * Holds the fixed table of main categories and answers from it and from a separate list of icon
 * types. The flat sub-category list is derived from the table, so a type added there appears in it
 * without another edit, while the icon list is kept by hand.
 */
#include "catalogue/item_categories.h"

#include <algorithm>
#include <array>

std::span<const MainCategory> MainCategories() {
    static const std::array<MainCategory, 6> table{{
        {"cloths", {"hair", "underwear", "shirts", "skirts", "onepiece", "socks", "shoes"}},
        {"makeup",
         {"skin", "eyebrow", "mascara", "eyeshadow", "eyeshadow_color", "cheek", "cheek_color", "lens",
          "lips", "tatoo"}},
        {"props", {"hat", "glasses", "earring", "necklace", "left_bracelet", "right_bracelet"}},
        {"facial", {"facial", "eyeball"}},
        {"animation", {"animation"}},
        {"effect", {"bg"}},
    }};
    return table;
}

const std::vector<std::string>& BrowserSubCategories() {
    static const std::vector<std::string> types = [] {
        // A type listed under two categories would keep its first position.
        std::vector<std::string> all;
        for (const MainCategory& category : MainCategories())
            for (const std::string& type : category.subCategories)
                if (std::find(all.begin(), all.end(), type) == all.end()) all.push_back(type);
        return all;
    }();
    return types;
}

// The comparison is exact, and a type not listed here, even an unknown one, counts as a
// first-atlas icon.
bool UsesSecondIconAtlas(std::string_view itemType) {
    static constexpr std::string_view types[] = {"eyebrow", "skin",      "tatoo",   "facial", "mascara",
                                                 "cheek",   "eyeshadow", "eyeball", "sight"};
    return std::find(std::begin(types), std::end(types), itemType) != std::end(types);
}
