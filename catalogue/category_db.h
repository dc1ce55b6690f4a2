// CategoryDB: the UI-atlas sprites of one item-browser sub-category toggle.
#pragma once

#include <string>

struct CategoryDB {
    std::string type;
    std::string select_img;
    std::string deselet_img;  // deselected and normal state
};
