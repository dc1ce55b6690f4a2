// ExpressionDB: one facial expression (browsed as type "facial"). Each pair is
// a blend-shape number on one face mesh and its weight (0-100); a number of
// -1 leaves that mesh neutral.
#pragma once

#include <string>

struct ExpressionDB {
    int index = 0;
    std::string icon_name;
    int eye = 0;
    int eye_value = 0;
    int eyelashes = 0;
    int eyelashes_value = 0;
    int eyebrow = 0;
    int eyebrow_value = 0;
    int mouth = 0;
    int mouth_value = 0;
};
