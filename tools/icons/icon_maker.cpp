/*
 * Turns catalogue rows into icon jobs and renders each job as a finished card. CatalogueIcons
 * collects the jobs; MakeIcon looks up the rule for a job's type, dresses the shared studio
 * figure, renders what the rule's subject asks for, then runs the post-passes on the image. The
 * studio carries its state from one call to the next, so the look is reset before dressing and
 * visibility is restored after rendering. The post-passes edit straight-alpha pixels in place, and
 * their order matters because each works on what the previous one left.
 */
#include "icon_maker.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "catalogue/html_color.h"
#include "catalogue/style_db.h"
#include "character/equip_position.h"
#include "character/model_handler.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "studio.h"

namespace icons {

// Jobs come out in table order, then expressions, then eyeballs. That order decides which row
// supplies an icon name that several rows share.
std::vector<IconJob> CatalogueIcons() {
    std::vector<IconJob> jobs;
    std::set<std::string> seen;
    auto add = [&](const std::string& icon, const std::string& type, int id, const std::string& color,
                   const std::string& asset) {
        // The insert both tests and records the name: the first row using an icon makes the job
        // and later ones are dropped. Rows without an icon name make none.
        if (icon.empty() || !seen.insert(icon).second) return;
        jobs.push_back({icon, type, id, color, asset});
    };
    const std::optional<std::vector<ItemDB>>* tables[] = {
        &StyleDB::hairs,      &StyleDB::cloths,   &StyleDB::underwear,
        &StyleDB::makeup,     &StyleDB::accesary, &StyleDB::effects,
        &StyleDB::animations, &StyleDB::colors,   &StyleDB::attachItems};
    for (const auto* table : tables)
        if (table->has_value())
            for (const ItemDB& row : **table)
                add(row.icon_name, row.type, row.index, row.color,
                    StyleDB::IsTextureType(row.type) ? row.tex_name : row.prefab_name);
    // These rows go in under the fixed types "facial" and "eyeball", which MakeIcon later uses to
    // pick the rule and to dress her. They carry no colour or asset name.
    if (auto* rows = StyleDB::Expressions())
        for (const ExpressionDB& row : *rows) add(row.icon_name, "facial", row.index, "", "");
    if (auto* rows = StyleDB::Eyeballs())
        for (const EyeballDB& row : *rows) add(row.icon_name, "eyeball", row.index, "", "");
    return jobs;
}

namespace {

// One of a pair (earrings): the points on one side of the pair's middle,
// along the axis the pair is spread over (her left-right when it is worn
// where it belongs; whatever axis separates the two otherwise).
void KeepOneSide(std::vector<glm::vec3>& points, int side) {
    // Without points the bounds below would keep their 1e30 starting values.
    if (points.empty()) return;
    glm::vec3 lo{1e30f}, hi{-1e30f};
    for (const glm::vec3& p : points) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const glm::vec3 extent = hi - lo, middle = (lo + hi) * 0.5f;
    // The widest axis wins, with ties going to x, then y. For points spanning x -8 to 8 and less
    // in y and z, the axis is x and the middle 0, so side -1 keeps x <= 0. A point exactly on the
    // middle survives for either side.
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    // Her left is +x: side 1 keeps the larger values.
    std::erase_if(points, [&](const glm::vec3& p) { return (p[axis] - middle[axis]) * float(side) < 0.0f; });
}

std::vector<glm::vec3> BodyPoints(const studio::Studio& studio) {
    std::vector<glm::vec3> points;
    ModelHandler& handler = studio.handler();
    for (engine::GameObject* part :
         {handler.upperBody.get(), handler.lowerBody.get(), handler.baseHead.get()}) {
        auto more = studio::Studio::PointsOf(part, studio::SkinParts::Included);
        points.insert(points.end(), more.begin(), more.end());
    }
    // What she wears is part of her figure (a skirt, shoes, hair).
    for (int pos = 0; pos < kEquipSlotCount; ++pos) {
        // The room is not part of her figure; its points would widen the framing far beyond her.
        if (pos == int(EquipPosition::Background)) continue;
        auto more =
            studio::Studio::PointsOf(handler.GetCurrentItem(EquipPosition(pos)), studio::SkinParts::Included);
        points.insert(points.end(), more.begin(), more.end());
    }
    return points;
}

}  // namespace

// Returns an empty image when the item or room to draw has no model; callers must check for that.
engine::Image MakeIcon(studio::Studio& studio, const IconRules& rules, const IconJob& job) {
    const IconRule& rule = rules.For(job.type);
    ModelHandler& handler = studio.handler();
    studio.ResetLook();
    if (rule.pose != 0) studio.Dress(rule.pose, "animation");
    // Clothes come off before the rule's own go on, and the job's item follows last, so neither
    // list can displace the item being pictured.
    for (const std::string& type : rule.off) studio.Undress(type);
    for (const auto& [type, id] : rule.wear) studio.Dress(id, type);
    if (job.type == "animation") {
        studio.Dress(job.id, "animation");
    } else {
        studio.Dress(job.id, job.type);
    }
    if (rule.subject != Subject::Room) {
        // Her default room stays out of every card but a background's own.
        studio.Undress("bg");
    }
    // Comes after the last change of clothes and before points are gathered, so framing and
    // rendering see the same settled figure.
    studio.Settle(rule.settle);

    const EquipPosition slot = ItemTypeToPos(job.type);
    engine::Image card;
    switch (rule.subject) {
        case Subject::Item: {
            engine::GameObject* item = handler.GetCurrentItem(slot);
            if (!item) {
                std::fprintf(stderr, "vornika-icons: %s %d (%s) has no model on her\n", job.type.c_str(),
                             job.id, job.iconName.c_str());
                // Nothing has been isolated yet, so leaving without ShowAll leaves nothing hidden.
                return {};
            }
            if (rule.alone) studio.Isolate(item);
            auto points = studio::Studio::PointsOf(
                item, rule.alone ? studio::SkinParts::Excluded : studio::SkinParts::Included);
            // Narrows just the points used for framing; the item's model is not changed.
            if (rule.side != 0) KeepOneSide(points, rule.side);
            card = studio.RenderFramed(points, {rule.yaw, rule.pitch}, rule.padding, rules.cell,
                                       rules.supersample, rule.region);
            break;
        }
        case Subject::Face: {
            const auto points = studio::Studio::PointsOf(handler.baseHead.get(), studio::SkinParts::Included);
            card = studio.RenderFramed(points, {rule.yaw, rule.pitch}, rule.padding, rules.cell,
                                       rules.supersample, rule.region);
            break;
        }
        case Subject::Body: {
            card = studio.RenderFramed(BodyPoints(studio), {rule.yaw, rule.pitch}, rule.padding, rules.cell,
                                       rules.supersample, rule.region);
            break;
        }
        case Subject::Room: {
            engine::GameObject* room = handler.GetCurrentItem(EquipPosition::Background);
            if (!room) {
                std::fprintf(stderr, "vornika-icons: background %d (%s) has no model\n", job.id,
                             job.iconName.c_str());
                return {};
            }
            studio.Isolate(room);
            card = studio.RenderPerspective(rule.eye, rule.target, rule.fieldOfView, rules.cell,
                                            rules.supersample);
            break;
        }
    }
    // Undoes Isolate from the item and room cases, so the next job starts with everything visible.
    studio.ShowAll();
    if (card.empty()) return card;
    // Flattening comes first because it would recolour a swatch drawn earlier. The edge follows
    // the swatch and so outlines it too, and corners are cut last so that they trim the edge as
    // well.
    if (rule.silhouette) FlattenToColor(card, *rule.silhouette);
    if (rule.swatch && !job.color.empty()) {
        // A colour that does not parse leaves the card without a swatch, not without an icon.
        if (auto color = ParseHtmlString(job.color))
            DrawSwatch(card, *rule.swatch, {color->r, color->g, color->b, 1.0f});
    }
    if (rule.edge > 0.0f) DrawEdge(card, rule.edgeColor, rule.edge);
    if (rule.corner > 0.0f) RoundCorners(card, rule.corner);
    return card;
}

// ---- post-passes -------------------------------------------------------------

namespace {

std::uint8_t Byte(float v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// `over` with coverage `a` laid over a straight-alpha pixel.
void Over(std::uint8_t* px, glm::vec3 over, float a) {
    // Leaves untouched pixels exact and keeps `out` above zero for the division below.
    if (a <= 0.0f) return;
    const float below = px[3] / 255.0f;
    // Colours are weighted by coverage, then divided by the resulting alpha to stay straight.
    // White at 0.5 over black with alpha 153 (0.6) gives out = 0.5 + 0.6 * 0.5 = 0.8, a channel of
    // 0.5 / 0.8 = 0.625, stored as 159, and alpha 204.
    const float out = a + below * (1.0f - a);
    for (int c = 0; c < 3; ++c) {
        const float mixed = (over[c] * a + px[c] / 255.0f * below * (1.0f - a)) / out;
        px[c] = Byte(mixed);
    }
    px[3] = Byte(out);
}

}  // namespace

void FlattenToColor(engine::Image& card, glm::vec3 color) {
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            std::uint8_t* px = card.Pixel(x, y);
            // A touch of the original light keeps the limbs apart where they cross.
            const float light = (px[0] + px[1] + px[2]) / (3.0f * 255.0f);
            // Brightness moves the shade between 0.85 for black and 1 for white. Alpha is left
            // alone, so the outline keeps its soft rim.
            const float shade = 0.85f + 0.15f * light;
            for (int c = 0; c < 3; ++c) px[c] = Byte(color[c] * shade);
        }
}

void DrawSwatch(engine::Image& card, glm::vec3 at, glm::vec4 color) {
    const float size = float(card.width);
    // Centre and radius (at.z) are all fractions of the card's width, the vertical position
    // included.
    const glm::vec2 centre{at.x * size, at.y * size};
    // The ring is 1.8% of the width but at least 2 pixels, so it still shows on small cards: 100
    // pixels would give 1.8 and gets 2.
    const float radius = at.z * size, ring = std::max(2.0f, size * 0.018f);
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - centre);
            std::uint8_t* px = card.Pixel(x, y);
            // A soft shadow, the white ring, then the colour.
            Over(px, {0.2f, 0.12f, 0.2f}, 0.35f * std::clamp(radius + ring + 2.0f - d, 0.0f, 1.0f));
            // These are full discs stacked from large to small; the ring is what the colour disc
            // leaves uncovered. Each rim fades over one pixel: for radius 20, coverage is 1 at
            // distance 19.5, 0.5 at 20 and 0 at 20.5.
            Over(px, {1, 1, 1}, std::clamp(radius + ring + 0.5f - d, 0.0f, 1.0f));
            Over(px, glm::vec3(color), std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
        }
}

void DrawEdge(engine::Image& card, glm::vec3 color, float width) {
    // A window of this reach is enough: the next pixel out lies at least width + 1 away, and the
    // falloff hits zero at width + 0.5.
    const int reach = int(std::ceil(width));
    // The ink's alpha spread by `width` (a round max filter), softened at its rim.
    std::vector<float> spread(std::size_t(card.width) * card.height, 0.0f);
    // The spread is gathered in full before any pixel is written; otherwise the new edge would
    // count as ink and keep growing. The cost rises with the square of the reach.
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            float best = 0.0f;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= card.width || sy >= card.height) continue;
                    const float d = std::sqrt(float(dx * dx + dy * dy));
                    // For width 2 the falloff is 1 up to distance 1.5, 0.5 at 2 and 0 from 2.5.
                    const float fall = std::clamp(width + 0.5f - d, 0.0f, 1.0f);
                    best = std::max(best, card.Pixel(sx, sy)[3] / 255.0f * fall);
                }
            spread[std::size_t(y) * card.width + x] = best;
        }
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            std::uint8_t* px = card.Pixel(x, y);
            // The edge goes beneath the ink at 80% strength at most. An opaque pixel keeps its
            // colour; a clear one right beside opaque ink takes the edge colour with alpha 204.
            const float a = px[3] / 255.0f, under = spread[std::size_t(y) * card.width + x] * 0.8f;
            // The ink over the contour.
            const float out = a + under * (1.0f - a);
            if (out <= 0.0f) continue;
            for (int c = 0; c < 3; ++c)
                px[c] = Byte((px[c] / 255.0f * a + color[c] * under * (1.0f - a)) / out);
            px[3] = Byte(out);
        }
}

void RoundCorners(engine::Image& card, float fraction) {
    const float size = float(card.width), r = fraction * size;
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x) {
            const glm::vec2 p{x + 0.5f, y + 0.5f};
            // The nearest point of the square inset by r. Along straight sides the distance to it
            // stays under r, so only corners are cut. `fraction` must not exceed 0.5, or the clamp
            // bounds cross.
            const glm::vec2 inner = glm::clamp(p, glm::vec2(r), glm::vec2(size - r));
            const float d = glm::length(p - inner) - r;
            // With size 100 and r 10, pixel (0,0) is 13.4 from its inner point and vanishes, (2,3)
            // is 9.92 away and keeps about 57%, and (3,3) at 9.19 stays whole.
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            std::uint8_t* px = card.Pixel(x, y);
            // Multiplying keeps existing transparency, so a clear background stays clear inside
            // the corners.
            px[3] = std::uint8_t(std::lround(px[3] * coverage));
        }
}

}  // namespace icons
