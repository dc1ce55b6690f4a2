/*
 * Simulates each bone's tail as a point in world space and turns the bone to aim at it. The first
 * Step calls Setup, which builds the joint list from `chains`; Step then cuts frame time into
 * Substep calls, which move the tails, push them out of the colliders and write local rotations
 * back to the bones. Two function-local lists hold the registered colliders and the enabled
 * managers as raw pointers, so an object must leave its list before it dies. ResetToRest and the
 * broken-chain path return bones to the rotations Setup captured.
 */
#include "engine/animation/spring_bone.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/spring_bone_collider.h"
#include "engine/scene/game_object.h"

namespace engine {
namespace {

constexpr float kSubstep = 1.0f / 60.0f;
constexpr int kMaxSubsteps = 6;

std::vector<SpringBoneCollider*>& Colliders() {
    static std::vector<SpringBoneCollider*> colliders;
    return colliders;
}

std::vector<SpringBoneManager*>& Managers() {
    static std::vector<SpringBoneManager*> managers;
    return managers;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The shortest rotation taking unit vector `from` to unit vector `to`.
glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
    const float d = glm::dot(from, to);
    if (d > 0.99999f) return glm::quat(1, 0, 0, 0);
    // Opposite vectors leave the cross product near zero, so a half turn about a perpendicular
    // axis is used; the y axis steps in when `from` itself lies along x.
    if (d < -0.99999f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), from);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(from, to);
    // (1 + cos, sin * axis) is the half-angle quaternion up to scale, so normalising is enough: at
    // 90 degrees (1, axis) becomes 0.707 and 0.707 * axis.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat ParentWorldRotation(GameObject& bone) {
    return bone.parent() ? bone.parent()->transform().rotation() : glm::quat(1, 0, 0, 0);
}

}  // namespace

// Joints, registration and clock are not copied: the joints refer to the original's bones, so the
// copy builds its own on its first Step.
SpringBoneManager::SpringBoneManager(const SpringBoneManager& other)
    : Component(other),
      chains(other.chains),
      gravityDirection(other.gravityDirection),
      windDirection(other.windDirection),
      windStrength(other.windStrength),
      windEnabled_(other.windEnabled_) {}

SpringBoneManager::~SpringBoneManager() {
    std::erase(Managers(), this);
}

void SpringBoneManager::AddGlobalCollider(SpringBoneCollider* collider) {
    if (!collider) return;
    auto& colliders = Colliders();
    if (std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
        colliders.push_back(collider);
}

void SpringBoneManager::RemoveGlobalCollider(SpringBoneCollider* collider) {
    std::erase(Colliders(), collider);
}

const std::vector<SpringBoneCollider*>& SpringBoneManager::GlobalColliders() {
    return Colliders();
}

const std::vector<SpringBoneManager*>& SpringBoneManager::ActiveManagers() {
    return Managers();
}

void SpringBoneManager::OnEnable() {
    auto& managers = Managers();
    if (std::find(managers.begin(), managers.end(), this) == managers.end()) managers.push_back(this);
}

void SpringBoneManager::OnDisable() {
    std::erase(Managers(), this);
    ResetToRest();
}

// Runs once, from the first Step, and takes the pose of that moment as rest. Chain settings are
// copied into the joints, so later edits to `chains` do not reach them.
void SpringBoneManager::Setup() {
    setUp_ = true;
    joints_.clear();
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const SpringBoneChain& chain = chains[c];
        GameObject* root =
            gameObject().name() == chain.root ? &gameObject() : gameObject().FindDeep(chain.root);
        if (!root) continue;
        // Parent first, so a bone's head has moved before its tail is solved.
        std::vector<GameObject*> queue{root};
        // Walks by index because the queue grows during the loop, which can invalidate iterators.
        // Children are queued before the checks below, so a skipped bone still has its descendants
        // visited; a leaf has no tail and gets no joint.
        for (std::size_t i = 0; i < queue.size(); ++i) {
            GameObject* bone = queue[i];
            for (auto& child : bone->children()) queue.push_back(child.get());
            if (bone->childCount() == 0) continue;
            // With several children, the first alone decides where the bone aims.
            GameObject* tail = bone->GetChild(0);
            Joint joint;
            joint.bone = bone;
            joint.tail = tail;
            joint.restLocal = bone->transform().localRotation();
            const glm::vec3 local = tail->transform().localPosition() * tail->transform().localScale();
            joint.length = glm::length(tail->transform().position() - bone->transform().position());
            if (joint.length < 1e-5f || glm::length(local) < 1e-6f) continue;
            joint.axis = glm::normalize(tail->transform().localPosition());
            joint.radius = std::max(0.0f, chain.radius);
            joint.stiffness = std::max(0.0f, chain.stiffness);
            joint.drag = std::clamp(chain.drag, 0.0f, 1.0f);
            joint.gravity = chain.gravity;
            joint.chain = int(c);
            joint.current = joint.previous = tail->transform().position();
            joints_.push_back(joint);
        }
    }
}

glm::vec3 SpringBoneManager::RestTail(const Joint& joint) const {
    GameObject* bone = joint.bone.get();
    const glm::quat rest = ParentWorldRotation(*bone) * joint.restLocal;
    return bone->transform().position() + rest * joint.axis * joint.length;
}

void SpringBoneManager::ResetToRest() {
    // Every rotation is restored before any tail is placed, since RestTail reads world positions
    // that depend on the bones above.
    for (auto& joint : joints_) {
        if (GameObject* bone = joint.bone.get()) bone->transform().SetLocalRotation(joint.restLocal);
    }
    for (auto& joint : joints_) {
        if (joint.bone) joint.current = joint.previous = RestTail(joint);
    }
    carried_ = 0.0f;
}

void SpringBoneManager::Step(float deltaTime) {
    if (!setUp_) Setup();
    // Setup comes first, so even a zero step fills the joint list. A NaN must not reach carried_,
    // where it would stay and make the loop test false from then on.
    if (!std::isfinite(deltaTime) || deltaTime <= 0.0f) return;
    // At 0.04 s a frame, the first frame runs 2 substeps and carries about 0.0067 s; by the third,
    // about 0.0533 s has gathered and 3 run.
    carried_ += std::min(deltaTime, 0.1f);
    int steps = 0;
    while (carried_ >= kSubstep && steps < kMaxSubsteps) {
        Substep(kSubstep);
        carried_ -= kSubstep;
        ++steps;
    }
    // Reaching the cap drops the leftover, so a slow frame loses simulated time instead of
    // building a backlog.
    if (steps == kMaxSubsteps) carried_ = 0.0f;
}

void SpringBoneManager::Substep(float h) {
    time_ += h;
    glm::vec3 wind(0.0f);
    if (windEnabled_ && windStrength != 0.0f && glm::dot(windDirection, windDirection) > 0.0f) {
        // The product of the sines stays within -1..1, so the gust runs between 0.2 and 1.0 and
        // never reverses the wind.
        const float gust =
            0.6f + 0.4f * std::sin(float(time_) * 1.7f) * std::sin(float(time_) * 0.63f + 1.0f);
        wind = glm::normalize(windDirection) * windStrength * gust;
    }
    const glm::vec3 down = glm::dot(gravityDirection, gravityDirection) > 0.0f
                               ? glm::normalize(gravityDirection)
                               : glm::vec3(0, -1, 0);
    const auto& colliders = Colliders();

    std::vector<int> brokenChains;
    for (auto& joint : joints_) {
        GameObject* bone = joint.bone.get();
        if (!bone || !joint.tail) continue;
        Transform& t = bone->transform();
        const glm::quat parentRot = ParentWorldRotation(*bone);
        const glm::vec3 head = t.position();
        // Rest follows the parent's present rotation but uses the captured local one, so the
        // rotation the bone holds now has no say and is replaced below.
        const glm::vec3 restDir = parentRot * joint.restLocal * joint.axis;
        // Lengths and radii as the model is scaled now (a model may be
        // scaled after its chains were set up); radii are in its own units.
        const glm::mat4& placed = t.WorldMatrix();
        // The columns' lengths are the scales along the three axes. The largest counts, so a scale
        // of (1, 2, 1) turns a radius of 0.02 into 0.04.
        const float scale = std::max({glm::length(glm::vec3(placed[0])), glm::length(glm::vec3(placed[1])),
                                      glm::length(glm::vec3(placed[2]))});
        const float length = glm::length(joint.tail->transform().position() - head);
        if (!std::isfinite(scale) || !std::isfinite(length) || length < 1e-6f) continue;
        joint.length = length;
        const float hitRadius = joint.radius * scale;

        // A head that jumped (a teleport, a new parent), or a state that a
        // bad frame left non-finite, starts over at rest.
        if (!Finite(joint.current) || !Finite(joint.previous) ||
            glm::length(joint.current - head) > joint.length * 4.0f + 0.5f) {
            // For a bone 0.1 long the limit is 0.1 * 4 + 0.5 = 0.9 units from the head. Setting
            // previous as well removes the velocity.
            joint.current = joint.previous = head + restDir * joint.length;
        }
        const glm::vec3 inertia = (joint.current - joint.previous) * (1.0f - joint.drag);
        // At h = 1/60 the reach equals the bone's length: stiffness 0.5 on a bone 0.1 long moves
        // the tail 0.05 along the rest direction in one substep.
        const float reach = joint.length * 60.0f * h;  // forces in bone lengths per 1/60 s
        glm::vec3 next = joint.current + inertia + restDir * (joint.stiffness * reach) +
                         down * (joint.gravity * reach) + wind * reach;

        auto constrain = [&](glm::vec3& p) {
            const glm::vec3 d = p - head;
            const float len = glm::length(d);
            // A tail lying on the head has no direction, and a NaN length fails this test too;
            // both take the rest direction.
            p = len > 1e-7f ? head + d * (joint.length / len) : head + restDir * joint.length;
        };
        constrain(next);
        // Pushing out of a sphere and holding the length again can leave the
        // tail a little inside: a few rounds close the gap.
        for (int round = 0; round < 4; ++round) {
            bool pushed = false;
            for (SpringBoneCollider* collider : colliders) {
                if (!collider->isActiveAndEnabled()) continue;
                const glm::vec3 c = collider->WorldCenter();
                const float r = collider->WorldRadius() + hitRadius;
                const glm::vec3 d = next - c;
                const float len = glm::length(d);
                // Radii of 0.05 and 0.02 give r = 0.07, so a tail 0.05 from the centre is moved
                // out to 0.07. The small margin keeps rounding from counting as another push; a
                // tail at the very centre is skipped for want of a direction.
                if (len < r - 1e-5f && len > 1e-7f) {
                    next = c + d * (r / len);
                    constrain(next);
                    pushed = true;
                }
            }
            if (!pushed) break;
        }
        if (!Finite(next)) {
            // The reset waits for the end of the loop because it also rewrites bones of this chain
            // that were solved earlier.
            brokenChains.push_back(joint.chain);
            continue;
        }
        joint.previous = joint.current;
        joint.current = next;

        const glm::vec3 to = glm::normalize(next - head);
        // Only the shortest swing from rest to the tail is added, with no extra twist; the
        // parent's rotation is then taken out to get a local one.
        const glm::quat world = FromTo(restDir, to) * (parentRot * joint.restLocal);
        glm::quat local = glm::normalize(glm::inverse(parentRot) * world);
        if (!std::isfinite(local.w) || !std::isfinite(local.x) || !std::isfinite(local.y) ||
            !std::isfinite(local.z)) {
            brokenChains.push_back(joint.chain);
            continue;
        }
        // Written at once, so joints further down read this bone's new placement within the same
        // substep.
        t.SetLocalRotation(local);
    }
    if (!brokenChains.empty()) {
        for (auto& joint : joints_) {
            if (std::find(brokenChains.begin(), brokenChains.end(), joint.chain) == brokenChains.end())
                continue;
            if (GameObject* bone = joint.bone.get()) bone->transform().SetLocalRotation(joint.restLocal);
        }
        for (auto& joint : joints_) {
            if (std::find(brokenChains.begin(), brokenChains.end(), joint.chain) == brokenChains.end())
                continue;
            if (joint.bone) joint.current = joint.previous = RestTail(joint);
        }
    }
}

}  // namespace engine
