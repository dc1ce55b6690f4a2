// AnimationSystem: the animation phase of a frame, in the order the pose
// needs: animators, then spring bones, then look-at solvers, then the
// skinning matrices of every active skinned renderer.
#pragma once

namespace engine {

class AnimationSystem {
public:
    static void Step(float deltaTime);
};

}  // namespace engine
