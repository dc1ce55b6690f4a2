// PID: the request kinds of the game-server protocol. A request carries its
// kind as its tag; the kind picks the URL and the answer handler and is
// never sent to the server.
#pragma once

#include <cstdint>

enum class PID : std::int32_t {
    USERINFO_REGIST = 0,
    USERINFO_GET = 1,
    USER_TIME_GET = 3,
};
