// AtlasBuilder: packs generated sprites into one PNG and writes the sprite
// atlas JSON the engine reads ({"sprites": {name: {x, y, w, h, border}}}).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/media/image.h"

namespace assetgen {

class AtlasBuilder {
public:
    // border: left, bottom, right, top (pixels), all 0 for a plain sprite.
    void Add(std::string name, engine::Image image, std::array<int, 4> border = {0, 0, 0, 0});
    // Packs (tallest first, shelves, 2 px apart) into at most maxSize square
    // and writes "<stem>.png" and "<stem>.json".
    engine::Status Write(const std::filesystem::path& stem, int maxSize = 2048) const;

private:
    struct Entry {
        std::string name;
        engine::Image image;
        std::array<int, 4> border;
    };
    std::vector<Entry> entries_;
};

}  // namespace assetgen
