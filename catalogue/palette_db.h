// PaletteDB: one hair-and-eyebrow palette entry; every colour is an HTML
// colour string. Rows carry index 0, 1, 2, ... in list order, because the
// palette screen stores list positions and the look restore looks up `index`.
#pragma once

#include <string>

struct PaletteDB {
    int index = 0;
    std::string ui_color;
    std::string hair_color;
    std::string hair_color2;
    std::string brow_color;
    std::string hair_rimColor;
    std::string hair_specularColor;
};
