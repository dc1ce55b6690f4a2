// Reading animated GIFs back (giflib): the frame count, delays and loop count,
// and the frames as shown, each composed over the ones before it.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace engine {

struct GifInfo {
    int width = 0, height = 0;
    int loopCount = -1;              // -1: no loop block (plays once)
    std::vector<float> frameDelays;  // seconds, one per frame
    std::vector<Image> frames;       // RGB, whole canvas, as displayed (when asked for)
};

// `composeFrames` false reads only the header facts (frames stays empty).
Result<GifInfo> ReadGif(const std::filesystem::path& file, bool composeFrames = false);

}  // namespace engine
