// UIState: the ids of the screen states. 4, 7 and 9 are not used.
#pragma once

#include <cstdint>

enum class UIState : std::int32_t {
    Title = 0,
    Login = 1,
    LogOut = 2,
    UserAgree = 3,
    Loading = 5,
    Play = 6,
    SystemPopup = 8,
    CameraMode = 10,
    SaveMode = 11,
    ColorPallete = 12,
    NotifyPopup = 13,
};
