// LookAtSolver: turns a head bone toward a target after animation. The
// turn is split into yaw and pitch in the head's own frame, each clamped
// (yaw +-60 degrees, pitch +-35 by default), and faded in and out smoothly
// when the solver is switched on or off or loses its target.
//
// The head's forward and up are taken from the solver's own object (the
// character's root faces +z) when a head bone is first solved, and again
// whenever headBone changes (the outer neck follows each top), so any bone
// works whatever its roll; a bone given up gets its own pose back. The
// offset is applied on top of the animated pose each step; without an
// animator rewriting the bone it is applied on the last base, never
// accumulated.
//
// Scene files: {"type": "LookAtSolver", "headBone": "<object path>",
//   "target": "<object path>", "yawLimit": 60, "pitchLimit": 35,
//   "easeSeconds": 0.35, "lookEnabled": true}
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class GameObject;

class LookAtSolver : public Component {
public:
    LookAtSolver() = default;
    LookAtSolver(const LookAtSolver& other);
    ~LookAtSolver() override;

    Ref<GameObject> headBone;  // when empty, "Head" in the subtree on first use
    float yawLimit = 60.0f;    // degrees
    float pitchLimit = 35.0f;
    float easeSeconds = 0.35f;  // fade in / out time

    void SetTarget(GameObject* target);
    GameObject* target() const { return target_.get(); }
    void SetLookEnabled(bool enabled) { lookEnabled_ = enabled; }
    bool lookEnabled() const { return lookEnabled_; }
    // The weight in use now, 0..1 (eased).
    float weight() const;

    // Called by the animation step after animators and spring bones.
    void Solve(float deltaTime);

    static const std::vector<LookAtSolver*>& ActiveSolvers();
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LookAtSolver>(*this); }
    void RemapReferences(const ObjectMap& map) override;
    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;

private:
    // Gives the bone solved so far its own pose back and forgets it.
    void ReleaseBone();

    Ref<GameObject> target_;
    bool lookEnabled_ = true;
    float blend_ = 0.0f;          // linear 0..1, eased by weight()
    Ref<GameObject> solvedBone_;  // the bone the axes and base belong to
    bool axesKnown_ = false;
    glm::vec3 forwardAxis_{0, 0, 1}, upAxis_{0, 1, 0};
    bool wrote_ = false;
    glm::quat base_{1, 0, 0, 0}, written_{1, 0, 0, 0};
};

}  // namespace engine
