// AudioClip: a sound asset ("Sound/bgm" -> Sound/bgm.wav or .ogg). The
// backend decodes it on first play.
#pragma once

#include <filesystem>

#include "engine/resources/resources.h"

namespace engine {

class AudioClip : public Asset {
public:
    std::filesystem::path file;
};

}  // namespace engine
