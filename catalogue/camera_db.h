// CameraDB: one camera preset. Set 1 applies while the main menu is shown,
// set 2 while it is hidden. The camera stands at the orbit pivot minus
// (pos_x, pos_y, pos_z); the pivot is at (0, orbiterHeight, 0); the model
// height raises the character during seated poses; the lens (fov, vertical
// degrees) is the set's own, 0 or missing for the scene camera's.
#pragma once

#include <string>

struct CameraDB {
    int index = 0;
    std::string dev_name;  // a label for the catalogue's authors; nothing reads it
    float pos_x1 = 0.0f;
    float pos_y1 = 0.0f;
    float pos_z1 = 0.0f;
    float pos_x2 = 0.0f;
    float pos_y2 = 0.0f;
    float pos_z2 = 0.0f;
    float orbiterHeight1_y = 0.0f;
    float modelHeight1_y = 0.0f;
    float orbiterHeight2_y = 0.0f;
    float modelHeight2_y = 0.0f;
    float fov1 = 0.0f;
    float fov2 = 0.0f;
};
