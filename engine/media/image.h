// Image: pixels in memory, rows from the top row down (the order of image
// files). Frame read-back, which GL gives bottom-up, is flipped into this order.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 4;  // 3 = RGB, 4 = RGBA
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(std::size_t(w) * h * c, 0) {}

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    std::uint8_t* Pixel(int x, int y) { return pixels.data() + (std::size_t(y) * width + x) * channels; }
    const std::uint8_t* Pixel(int x, int y) const {
        return pixels.data() + (std::size_t(y) * width + x) * channels;
    }
};

}  // namespace engine
