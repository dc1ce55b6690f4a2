/*
 * Decides whether a world box stands between a camera and the things to be kept in view. Enabled
 * components enter themselves in one shared list; IsHiddenBy walks it, asks each focus for its
 * sight points and tests the segment from the eye to each point against the box. Nothing is
 * cached, so a moved anchor counts at the next query.
 */
#include "engine/render/occlusion_focus.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"

namespace engine {
namespace {

// Holds plain pointers without owning them, so both OnDisable and the destructor must take a
// component out.
std::vector<OcclusionFocus*>& Foci() {
    static std::vector<OcclusionFocus*> foci;
    return foci;
}

// Slab test: the segment a + t (b - a), t in [0, 1], meets the box.
bool SegmentMeetsBox(glm::vec3 a, glm::vec3 b, glm::vec3 lo, glm::vec3 hi) {
    // The part of the segment inside every slab so far. Along one axis, a = 0, b = 10 and a box
    // from 4 to 6 narrow it to [0.4, 0.6]; once t0 passes t1 the slabs share no point.
    float t0 = 0.0f, t1 = 1.0f;
    const glm::vec3 d = b - a;
    for (int axis = 0; axis < 3; ++axis) {
        // With almost no travel along this axis the division would blow up; the segment is either
        // within this slab throughout or misses the box.
        if (std::abs(d[axis]) < 1e-7f) {
            if (a[axis] < lo[axis] || a[axis] > hi[axis]) return false;
            continue;
        }
        float near = (lo[axis] - a[axis]) / d[axis], far = (hi[axis] - a[axis]) / d[axis];
        // A segment running toward lower coordinates meets the hi face first.
        if (near > far) std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1) return false;
    }
    return true;
}

// Three finite numbers under `key`; a key that holds anything else is logged.
std::optional<glm::vec3> ReadVec3(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end()) return std::nullopt;
    bool good = it->is_array() && it->size() == 3;
    glm::vec3 v{0.0f};
    for (std::size_t i = 0; good && i < 3; ++i) {
        good = (*it)[i].is_number() && std::isfinite((*it)[i].get<float>());
        if (good) v[int(i)] = (*it)[i].get<float>();
    }
    if (!good) {
        Log::Error(fmt::format("OcclusionFocus : \"{}\" is not three numbers ({}); it is left as it was", key,
                               it->dump()));
        return std::nullopt;
    }
    return v;
}

}  // namespace

OcclusionFocus::~OcclusionFocus() {
    std::erase(Foci(), this);
}

const std::vector<OcclusionFocus*>& OcclusionFocus::ActiveFoci() {
    return Foci();
}

void OcclusionFocus::OnEnable() {
    auto& foci = Foci();
    if (std::find(foci.begin(), foci.end(), this) == foci.end()) foci.push_back(this);
}

void OcclusionFocus::OnDisable() {
    std::erase(Foci(), this);
}

void OcclusionFocus::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    // A negative extent becomes 0, which flattens the box along that axis.
    if (auto v = ReadVec3(data, "size")) size = glm::max(*v, glm::vec3(0.0f));
    if (auto v = ReadVec3(data, "center")) center = *v;
    if (auto it = data.find("follow"); it != data.end()) reader.Bind(follow, *it);
}

void OcclusionFocus::RemapReferences(const ObjectMap& map) {
    follow = map.Map(follow);
}

std::array<glm::vec3, OcclusionFocus::kSightPoints> OcclusionFocus::SightPoints() const {
    const GameObject* anchor = follow.get() ? follow.get() : &gameObject();
    // Only the anchor's position is used, so its rotation and scale leave the box unchanged.
    const glm::vec3 low = anchor->transform().position() + center - 0.5f * size;
    std::array<glm::vec3, kSightPoints> points;
    std::size_t n = 0;
    for (int x = 0; x < kSightGrid[0]; ++x)
        for (int y = 0; y < kSightGrid[1]; ++y)
            for (int z = 0; z < kSightGrid[2]; ++z) {
                // Dividing by count - 1 puts points on both faces: five points over a width of 2
                // lie at 0, 0.5, 1, 1.5 and 2 from the low corner.
                const glm::vec3 step{float(x) / float(kSightGrid[0] - 1), float(y) / float(kSightGrid[1] - 1),
                                     float(z) / float(kSightGrid[2] - 1)};
                points[n++] = low + step * size;
            }
    return points;
}

bool OcclusionFocus::IsHiddenBy(glm::vec3 eye, glm::vec3 boxMin, glm::vec3 boxMax) {
    for (const OcclusionFocus* focus : Foci())
        for (const glm::vec3& point : focus->SightPoints())
            if (SegmentMeetsBox(eye, point, boxMin, boxMax)) return true;
    return false;
}

}  // namespace engine
