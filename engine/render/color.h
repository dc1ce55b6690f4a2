// The engine has one Color type; see engine/core/color.h (NOTE: a default
// Color is transparent black, write Color::White() where white is meant).
#pragma once

#include "engine/core/color.h"
