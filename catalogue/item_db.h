// ItemDB: one wearable or applicable catalogue item (a row of "DB/hairs",
// "DB/cloths", "DB/makeup", ...). Filled by the catalogue reader, never
// changed afterwards.
#pragma once

#include <string>

struct ItemDB {
    int index = 0;            // item id; unique within its whole list, not only its type
    int order = 0;            // display order; sorted lists are sorted by it at load
    std::string prefab_name;  // model asset name, or the pose state for animations
    // Texture asset name. On a skirt, a value that is not "" and not "null"
    // marks a skirt that needs the bare lower-body texture while worn. An
    // absent member reads as "".
    std::string tex_name;
    std::string icon_name;
    std::string type;
    std::string color;      // HTML colour of colour-type items
    float offset_y = 0.0f;  // pose height (animations), foot angle (shoes)
    std::string add_type_1;
    // Linked item: >= 0 attaches (add_type_1, add_index_1) together with this
    // item, -2 hides the model in the slot of add_type_1, -1 is no link.
    // Every catalogue row states it: a missing member reads as 0, a link.
    int add_index_1 = 0;
};
