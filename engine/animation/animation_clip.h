// AnimationClip: keyed translation, rotation and scale channels, each bound
// to a node BY NAME, so one clip drives every copy of a skeleton (the body's
// and each garment's own) that uses the same bone names. A blend-shape
// weight channel drives one shape of the mesh on its node (0-100).
//
// Linear and step interpolation (glTF cubic splines are sampled at their
// keys' values, linearly between them); rotations slerp along the short arc.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace engine {

enum class ChannelPath { Translation, Rotation, Scale, BlendShapeWeight };
enum class Interpolation { Linear, Step };

struct AnimationChannel {
    std::string target;  // node (bone) name
    ChannelPath path = ChannelPath::Rotation;
    int blendShape = -1;  // BlendShapeWeight: the shape's index on the node's mesh
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;  // seconds, ascending
    // xyz for translation/scale; quaternion x, y, z, w for rotation; x for a
    // blend-shape weight.
    std::vector<glm::vec4> values;
};

class AnimationClip {
public:
    std::string name;
    float duration = 0.0f;  // the last key's time
    std::vector<AnimationChannel> channels;

    // Samples channel `index` at `time` (clamped to the keyed range).
    glm::vec4 Sample(std::size_t index, float time) const;
    static glm::quat ToQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

    // Computes duration from the channels and drops malformed ones (keys and
    // values of different counts, unordered times). Answers how many were dropped.
    int Finish();
};

}  // namespace engine
