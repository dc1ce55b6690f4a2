// SpringBoneManager: secondary motion for hair and hats. It sits on the
// model's root and moves chains of bones (each chain a root bone and every
// bone below it) as damped springs pulled back to their rest direction, by
// gravity and by wind, kept out of the global sphere colliders.
//
// Integration is verlet on each bone's tail with a fixed 1/60 s substep
// (frame time carried over, at most 6 substeps a frame, so 30 fps and
// jittery frames move alike); each tail is held at its bone's length, and a
// tail that turns non-finite resets its chain to rest.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class SpringBoneCollider;
class GameObject;

struct SpringBoneChain {
    std::string root;  // bone name, searched in the manager's subtree
    float stiffness = 0.5f;
    float drag = 0.4f;
    float gravity = 0.3f;
    float radius = 0.02f;  // the bones' hit radius against colliders, in the bones' own space
};

class SpringBoneManager : public Component {
public:
    SpringBoneManager() = default;
    SpringBoneManager(const SpringBoneManager& other);
    ~SpringBoneManager() override;

    std::vector<SpringBoneChain> chains;
    glm::vec3 gravityDirection{0.0f, -1.0f, 0.0f};
    glm::vec3 windDirection{1.0f, 0.0f, 0.3f};
    float windStrength = 0.15f;  // like gravity: a pull in bone lengths per second squared-ish

    void SetWindEnabled(bool enabled) { windEnabled_ = enabled; }
    bool windEnabled() const { return windEnabled_; }

    static void AddGlobalCollider(SpringBoneCollider* collider);
    static void RemoveGlobalCollider(SpringBoneCollider* collider);
    static const std::vector<SpringBoneCollider*>& GlobalColliders();

    // Advances the chains by `deltaTime` seconds (clamped to 0..0.1).
    void Step(float deltaTime);
    // Puts every bone back at rest and forgets its motion.
    void ResetToRest();
    // Bones moved by the chains (after the first Step).
    int jointCount() const { return int(joints_.size()); }

    static const std::vector<SpringBoneManager*>& ActiveManagers();

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SpringBoneManager>(*this); }

private:
    struct Joint {
        Ref<GameObject> bone;
        Ref<GameObject> tail;  // the child whose position is the bone's tail
        glm::quat restLocal{1, 0, 0, 0};
        glm::vec3 axis{0, 1, 0};  // rest direction to the tail, in the bone's space
        float length = 0.0f;
        float radius = 0.0f;
        float stiffness = 0.0f, drag = 0.0f, gravity = 0.0f;
        glm::vec3 current{0.0f}, previous{0.0f};
        int chain = 0;
    };
    void Setup();
    void Substep(float h);
    glm::vec3 RestTail(const Joint& joint) const;

    std::vector<Joint> joints_;
    bool setUp_ = false;
    bool windEnabled_ = true;
    float carried_ = 0.0f;
    double time_ = 0.0;
};

}  // namespace engine
