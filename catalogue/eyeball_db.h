// EyeballDB: one eyeball look (type "eyeball"), a cell of the shared pupil
// texture sheet given as texture scale and offset.
#pragma once

#include <string>

struct EyeballDB {
    int index = 0;
    std::string icon_name;
    float tiling_x = 0.0f;
    float tiling_y = 0.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
};
