// Animator: plays the states of a shared RuntimeAnimatorController on the
// object tree under its own object. Clip channels bind to nodes by name in
// that subtree; the walk does not enter a descendant that has an Animator of
// its own, so a garment parented under the body (with its own copy of the
// skeleton and its own Animator) is driven by its Animator, not the body's.
//
// Time: each layer keeps the normalised time of its state (0..1 over the
// state's length, wrapping when the state loops). Parts that play the same
// state from the same time and step with the same deltas stay in step.
// Update(0) evaluates the pose at once (zero-time evaluation).
//
// Blend-shape weight channels set the weight of that shape on the target's
// SkinnedMeshRenderer; a shape no playing clip keys keeps what was set on it
// (an expression, a body shape).
//
// The animation step (AnimationSystem::Step) updates every active Animator;
// the frame loop's component Update does nothing here.
#pragma once

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class Animator : public Component {
public:
    Animator() = default;
    Animator(const Animator& other);
    ~Animator() override;

    // Clips the model brought along (the loader fills it); a controller made
    // with MakeController binds against them.
    std::vector<std::shared_ptr<const AnimationClip>> clips;

    // The controller; parts share one. Parameters already set are kept, the
    // others start at the asset's defaults. Layers start with no state.
    void SetController(std::shared_ptr<const RuntimeAnimatorController> controller);
    const std::shared_ptr<const RuntimeAnimatorController>& runtimeAnimatorController() const {
        return controller_;
    }
    // Binds `asset` to this animator's clips and installs it; answers the
    // runtime controller so that other parts can share it.
    std::shared_ptr<const RuntimeAnimatorController> MakeController(
        std::shared_ptr<const AnimatorController> asset);

    // Starts `state` on `layer` (-1: the first layer that has it) at
    // `normalizedTime` (0 = the start). Answers false, logged, for an
    // unknown state or without a controller.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    // Advances every layer by `deltaTime` seconds and writes the pose.
    using Component::Update;
    void Update(float deltaTime);

    // Name of the state playing on `layer`, "" when none.
    std::string currentState(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const { return currentState(layer) == state; }

    // The clips the state on `layer` blends now, by name, with their weights
    // (summing to 1; empty when no state plays).
    struct ClipWeight {
        std::string_view clip;
        float weight = 0.0f;
    };
    std::vector<ClipWeight> ClipWeights(int layer = 0) const;

    // Forgets name bindings (call after the subtree's bones changed).
    void Rebind();

    // Active and enabled animators.
    static const std::vector<Animator*>& ActiveAnimators();

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override;

private:
    struct LayerState {
        int state = -1;
        double normalizedTime = 0.0;
    };
    struct Accum {
        glm::vec3 position{0.0f}, scale{0.0f};
        glm::vec4 rotation{0.0f};
        float positionWeight = 0, rotationWeight = 0, scaleWeight = 0;
    };
    const std::vector<int>& Binding(const AnimationClip& clip);
    // Weight of each motion of a state at the current parameter values, into
    // `weights` (kMaxMotions of them); answers how many motions it weighed.
    static constexpr std::size_t kMaxMotions = 64;
    std::size_t MotionWeights(const RuntimeAnimatorController::State& state, float* weights) const;
    void BuildNameTable();
    void Evaluate();

    std::shared_ptr<const RuntimeAnimatorController> controller_;
    std::map<std::string, float, std::less<>> parameters_;
    std::vector<LayerState> layers_;

    bool bound_ = false;
    std::unordered_map<std::string, int> nameToTarget_;
    std::vector<Ref<GameObject>> targets_;
    std::unordered_map<const AnimationClip*, std::vector<int>> bindings_;
    std::vector<Accum> accum_;
    std::vector<int> touched_;
    // Blend-shape weights keyed this evaluation (few: a linear search).
    struct ShapeAccum {
        int target = -1;
        int shape = -1;
        float value = 0.0f, weight = 0.0f;
    };
    std::vector<ShapeAccum> shapes_;
};

}  // namespace engine
