// AnimatorController: the controller asset (JSON): float parameters with
// their defaults, and layers of named states. A state plays one clip, or a
// 1-D blend of clips by a float parameter (each clip at a threshold; the
// parameter's value picks the two neighbours and their weights).
//
//   {"parameters": {"Blend": 0.0},
//    "layers": [{"name": "Base Layer", "weight": 1.0, "states": [
//       {"name": "Idle", "loop": true, "clip": "Idle"},
//       {"name": "Walk", "blend": {"parameter": "Blend",
//                                  "clips": [{"clip": "Walk", "threshold": 0.0},
//                                            {"clip": "Walk@tiptoe", "threshold": 1.0}]}}]}]}
//
// RuntimeAnimatorController binds the asset to clips by name once; every
// part's Animator shares that one object (parameters live in each Animator).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/core/result.h"
#include "engine/resources/resources.h"

namespace engine {

struct AnimatorStateDesc {
    struct Motion {
        std::string clip;
        float threshold = 0.0f;
    };
    std::string name;
    bool loop = true;
    std::string blendParameter;   // empty: a single clip (motions[0])
    std::vector<Motion> motions;  // sorted by threshold
};

struct AnimatorLayerDesc {
    std::string name;
    float weight = 1.0f;
    std::vector<AnimatorStateDesc> states;
};

class AnimatorController : public Asset {
public:
    static Result<std::shared_ptr<AnimatorController>> Parse(std::string_view json);

    std::map<std::string, float, std::less<>> parameters;
    std::vector<AnimatorLayerDesc> layers;
};

class RuntimeAnimatorController {
public:
    struct State {
        const AnimatorStateDesc* desc = nullptr;
        std::vector<std::shared_ptr<const AnimationClip>> clips;  // per motion; nullptr when missing
        float duration = 0.0f;                                    // of the longest clip
    };
    struct Layer {
        std::string name;
        float weight = 1.0f;
        std::vector<State> states;
    };

    // Clips named by the asset and absent from `clips` are logged once and
    // leave their motion empty.
    static std::shared_ptr<RuntimeAnimatorController> Create(
        std::shared_ptr<const AnimatorController> asset,
        const std::vector<std::shared_ptr<const AnimationClip>>& clips);

    const AnimatorController& asset() const { return *asset_; }
    const std::vector<Layer>& layers() const { return layers_; }
    // (layer, state) of a state by name; layer -1 searches every layer.
    bool FindState(std::string_view name, int layer, int& foundLayer, int& foundState) const;

private:
    std::shared_ptr<const AnimatorController> asset_;
    std::vector<Layer> layers_;
};

// Registers Resources::Load<AnimatorController>(path) for ".json" files.
void RegisterAnimationAssetLoaders();

}  // namespace engine
