// The item browser's rules that the catalogue's content must follow: its main
// categories with their sub-categories, and which item types have their icons
// in the second icon atlas. The browser shows them, the catalogue check holds
// the catalogue to them and the asset generator draws the sprites they name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MainCategory {
    std::string_view name;
    std::vector<std::string> subCategories;  // item type strings, in display order
};

// The main categories in display order.
std::span<const MainCategory> MainCategories();

// Every sub-category of the browser once, in display order.
const std::vector<std::string>& BrowserSubCategories();

// Types whose icons are sprites of the second icon atlas ("UI/icon_atlas2");
// all other icons are sprites of the first ("UI/icon_atlas").
bool UsesSecondIconAtlas(std::string_view itemType);
