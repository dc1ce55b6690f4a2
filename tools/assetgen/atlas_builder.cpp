/*
 * Packs the added sprites onto shelves, row by row, and writes the sheet as a PNG with a JSON
 * index of the rectangles. Add stores sprites in call order; Write sorts indices rather than the
 * entries, picks a sheet size, places everything, and copies pixels only once the size is known to
 * fit. Write leaves the entries as they are, so it can be called again with another stem or limit.
 */
#include "atlas_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/media/png.h"
#include "engine/platform/file_util.h"

namespace assetgen {

void AtlasBuilder::Add(std::string name, engine::Image image, std::array<int, 4> border) {
    entries_.push_back({std::move(name), std::move(image), border});
}

engine::Status AtlasBuilder::Write(const std::filesystem::path& stem, int maxSize) const {
    constexpr int kGap = 2;
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tallest first, then by name, so the layout is the same on every run.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (entries_[a].image.height != entries_[b].image.height)
            return entries_[a].image.height > entries_[b].image.height;
        return entries_[a].name < entries_[b].name;
    });

    struct Place {
        int x, y;
    };
    std::vector<Place> places(entries_.size());
    int width = 0;
    for (const auto& e : entries_) width = std::max(width, e.image.width + 2 * kGap);
    // Narrowest power of two that keeps the sheet roughly square.
    std::size_t area = 0;
    // Each sprite counts with one gap per axis; the loop below adds a quarter for space lost at
    // shelf ends. A 300x20 sprite gives 302 * 22 = 6644, then 8305, so side stops at 128.
    for (const auto& e : entries_) area += std::size_t(e.image.width + kGap) * (e.image.height + kGap);
    int side = 64;
    while (std::size_t(side) * side < area * 5 / 4 && side < maxSize) side *= 2;
    // A wide sprite can need more than the area suggests: 300 + 4 = 304 raises side to 512. This
    // way a sprite at the left gap fits its row.
    side = std::max(side, 1 << int(std::ceil(std::log2(std::max(width, 4)))));

    int x = kGap, y = kGap, shelf = 0;
    for (std::size_t i : order) {
        const auto& img = entries_[i].image;
        if (x + img.width + kGap > side) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        places[i] = {x, y};
        x += img.width + kGap;
        shelf = std::max(shelf, img.height);
    }
    int height = 4;
    while (height < y + shelf + kGap) height *= 2;
    if (side > maxSize || height > maxSize) {
        return engine::Error{
            fmt::format("atlas {} needs {}x{}, more than {}", stem.string(), side, height, maxSize)};
    }

    engine::Image sheet(std::max(side, 4), height, 4);
    nlohmann::json sprites = nlohmann::json::object();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        for (int row = 0; row < e.image.height; ++row) {
            std::memcpy(sheet.Pixel(places[i].x, places[i].y + row), e.image.Pixel(0, row),
                        std::size_t(e.image.width) * 4);
        }
        nlohmann::json s = {
            {"x", places[i].x}, {"y", places[i].y}, {"w", e.image.width}, {"h", e.image.height}};
        if (e.border != std::array<int, 4>{0, 0, 0, 0}) s["border"] = e.border;
        // A repeated name keeps the rectangle of the entry added last.
        sprites[e.name] = s;
    }
    // The PNG goes first, so a failed save leaves the JSON untouched.
    auto png = engine::SavePngFile(std::filesystem::path(stem).replace_extension(".png"), sheet);
    if (!png) return png;
    const nlohmann::json doc = {{"sprites", sprites}};
    return engine::WriteFileAtomic(std::filesystem::path(stem).replace_extension(".json"), doc.dump(1));
}

}  // namespace assetgen
