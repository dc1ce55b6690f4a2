// SoundCase: the controller's audio sources by their position on the host.
#pragma once

#include <cstdint>

enum class SoundCase : std::int32_t { BGM = 0, Select = 1, GetItem = 2 };
