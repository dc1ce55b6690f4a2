/*
 * Turns keyed channels into values at a given time and prepares a clip for that. Finish should run
 * once the channels are filled, because Sample relies on ordered times and on one value per time,
 * and checks only for an empty channel.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

glm::vec4 AnimationClip::Sample(std::size_t index, float time) const {
    const AnimationChannel& channel = channels[index];
    const auto& times = channel.times;
    if (times.empty()) return glm::vec4(0, 0, 0, 1);
    if (time <= times.front() || times.size() == 1) return channel.values.front();
    if (time >= times.back()) return channel.values.back();
    // The first key later than `time`. The returns above leave it between 1 and the last index, so
    // `prev` exists. With keys at 0, 1 and 2, time 1.0 gives next 2, prev 1 and t 0.
    const auto next = std::size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const std::size_t prev = next - 1;
    if (channel.interpolation == Interpolation::Step) return channel.values[prev];
    const float span = times[next] - times[prev];
    const float t = span > 0.0f ? (time - times[prev]) / span : 0.0f;
    const glm::vec4& a = channel.values[prev];
    const glm::vec4& b = channel.values[next];
    if (channel.path != ChannelPath::Rotation) return a + (b - a) * t;
    glm::quat qa = ToQuat(a), qb = ToQuat(b);
    glm::quat q = glm::slerp(qa, glm::dot(qa, qb) < 0.0f ? -qb : qb, t);
    return glm::vec4(q.x, q.y, q.z, q.w);
}

int AnimationClip::Finish() {
    const auto before = channels.size();
    std::erase_if(channels, [](const AnimationChannel& c) {
        // Dropping empty channels here is also what lets the duration loop below call back().
        if (c.times.empty() || c.times.size() != c.values.size()) return true;
        if (c.path == ChannelPath::BlendShapeWeight && c.blendShape < 0) return true;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            if (!std::isfinite(c.times[i]) || (i > 0 && c.times[i] < c.times[i - 1])) return true;
        }
        for (const auto& v : c.values)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
                return true;
        return false;
    });
    duration = 0.0f;
    for (const auto& c : channels) duration = std::max(duration, c.times.back());
    return int(before - channels.size());
}

}  // namespace engine
