// Item icon atlases: one 128 px sprite per icon_name in the catalogue.
// Colour items show a swatch of their colour; the rest show their type's
// pictogram on a tile whose hue comes from the icon name, so neighbouring
// items look different and every run draws the same thing.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "assetgen.h"
#include "atlas_builder.h"
#include "canvas.h"
#include "catalogue/html_color.h"
#include "catalogue/item_categories.h"
#include "engine/platform/file_util.h"
#include "pictograms.h"

namespace assetgen {
namespace {

// color stays empty when the row has none or it cannot be parsed; DrawIcon then uses the
// pictogram.
struct IconRow {
    std::string iconName;
    std::string type;
    std::optional<Color> color;
};

// Collects one row per icon name from the JSON tables in dbDir. A directory that cannot be opened,
// an unreadable file or one that is not a JSON array adds no rows and reports no error.
std::vector<IconRow> ReadCatalogue(const std::filesystem::path& dbDir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dbDir, ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory order is unspecified and the first row to use an icon name wins, so sorting is
    // what makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<IconRow> rows;
    std::set<std::string> seen;
    for (const auto& file : files) {
        auto text = engine::ReadFileText(file);
        if (!text) continue;
        // With exceptions off, broken JSON comes back as a discarded value, which the array test
        // rejects.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (!doc.is_array()) continue;
        const std::string stem = file.stem().string();
        // Tables without a type column name their type by what they list.
        const std::string fileType = stem == "expression" ? "facial" : stem == "sight" ? "eyeball" : "";
        for (const auto& row : doc) {
            if (!row.is_object() || !row.contains("icon_name") || !row["icon_name"].is_string()) continue;
            IconRow r;
            r.iconName = row["icon_name"].get<std::string>();
            if (r.iconName.empty() || !seen.insert(r.iconName).second) continue;
            r.type =
                row.contains("type") && row["type"].is_string() ? row["type"].get<std::string>() : fileType;
            if (row.contains("color") && row["color"].is_string())
                r.color = ParseHtmlString(row["color"].get<std::string>());
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

// HSV to RGB, with hue in turns from 0 to 1. For hue 1/3, saturation 0.55 and value 0.85, h is 2,
// c 0.4675, x 0 and m 0.3825, giving about (0.38, 0.85, 0.38).
Color HueColor(float hue, float saturation, float value) {
    const float h = hue * 6.0f;
    const float c = value * saturation, x = c * (1 - std::abs(std::fmod(h, 2.0f) - 1)), m = value - c;
    float r = 0, g = 0, b = 0;
    switch (int(h) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    return {r + m, g + m, b + m, 1};
}

float NameHue(const std::string& name) {
    std::uint32_t h = 2166136261u;  // FNV-1a: stable across platforms and runs
    // Taking bytes as unsigned char gives names with bytes above 127 the same hash whether or not
    // plain char is signed.
    for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
    return float(h % 360u) / 360.0f;
}

engine::Image DrawIcon(const IconRow& row) {
    constexpr float kSize = 128;
    const Vec2 m{kSize / 2, kSize / 2};
    Canvas c{int(kSize), int(kSize)};
    auto tile = [=](Vec2 p) { return SdRoundedBox(p, m, {58, 58}, 26); };
    if (row.color) {
        // A glossy swatch of the item's colour on a white tile.
        c.Fill(tile, Color::White());
        // Alpha in the catalogue colour is dropped, or the white tile would show through.
        const Color colour = row.color->WithAlpha(1);
        c.Fill([=](Vec2 p) { return SdCircle(p, m, 40); },
               [=](Vec2 p) {
                   // Runs from y 24 to 104, the top and bottom of the 40 px circle around 64: a
                   // quarter lighter above, slightly darker below.
                   return Mix(Mix(colour, Color::White(), 0.25f), Mix(colour, Color::Black(), 0.12f),
                              std::clamp((p.y - 24) / 80.0f, 0.0f, 1.0f));
               });
        c.Fill([=](Vec2 p) { return SdRing(p, m, 40, 3); },
               Mix(colour, Color::Black(), 0.2f).WithAlpha(0.5f));
        c.Fill([=](Vec2 p) { return SdCircle(p, m + Vec2{-14, -16}, 9); }, Color::White().WithAlpha(0.55f));
        return c.ToImage();
    }
    const float hue = NameHue(row.iconName);
    const Color light = HueColor(hue, 0.18f, 1.0f), deep = HueColor(hue, 0.55f, 0.85f);
    c.Fill(tile,
           [=](Vec2 p) { return Mix(Color::White(), light, std::clamp((p.y - 8) / 112.0f, 0.0f, 1.0f)); });
    UnitSdf shape = FindPictogram(row.type);
    // DrawPictogram needs a shape that is not null, so types with no entry fall back to the star.
    if (!shape) shape = FindPictogram("Star");
    // Goes first, since later fills land on top: just a fringe below the symbol's edges stays
    // visible.
    DrawPictogram(c, shape, m + Vec2{0, 2}, 80,
                  Mix(deep, Color::White(), 0.1f).WithAlpha(0.25f));  // soft offset shadow
    DrawPictogram(c, shape, m, 80, deep);
    return c.ToImage();
}

}  // namespace

// Draws the catalogue icons and sorts them by type into two atlases. If the first cannot be
// written, the second is not attempted. With no rows, both are still written as small empty
// sheets.
engine::Status GenerateIconAtlases(const std::filesystem::path& resources,
                                   const std::filesystem::path& dbDir) {
    AtlasBuilder first, second;
    for (const IconRow& row : ReadCatalogue(dbDir)) {
        (UsesSecondIconAtlas(row.type) ? second : first).Add(row.iconName, DrawIcon(row));
    }
    auto status = first.Write(resources / "UI" / "icon_atlas");
    if (!status) return status;
    return second.Write(resources / "UI" / "icon_atlas2");
}

}  // namespace assetgen
