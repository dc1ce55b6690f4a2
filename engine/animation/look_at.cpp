/*
 * Turns a head bone towards a target, as an offset on top of whatever pose the bone already has.
 * Solve takes the current rotation as the base, eases a blend value in or out, and writes the base
 * times a limited yaw and pitch. It remembers the base and the rotation it wrote, so the next call
 * can tell a newly animated pose from its own output. Solve has to run after the animators in a
 * step, or they would overwrite the offset.
 */
#include "engine/animation/look_at.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/scene_reader.h"

namespace engine {
namespace {
std::vector<LookAtSolver*>& Solvers() {
    static std::vector<LookAtSolver*> solvers;
    return solvers;
}
}  // namespace

// Settings and target are copied, the solving state is not: the copy starts with no blend and
// holds no bone that it would later try to restore.
LookAtSolver::LookAtSolver(const LookAtSolver& other)
    : Component(other),
      headBone(other.headBone),
      yawLimit(other.yawLimit),
      pitchLimit(other.pitchLimit),
      easeSeconds(other.easeSeconds),
      target_(other.target_),
      lookEnabled_(other.lookEnabled_) {}

LookAtSolver::~LookAtSolver() {
    std::erase(Solvers(), this);
}

const std::vector<LookAtSolver*>& LookAtSolver::ActiveSolvers() {
    return Solvers();
}

void LookAtSolver::OnEnable() {
    auto& solvers = Solvers();
    if (std::find(solvers.begin(), solvers.end(), this) == solvers.end()) solvers.push_back(this);
}

void LookAtSolver::OnDisable() {
    std::erase(Solvers(), this);
    ReleaseBone();
    // Enabling again eases in from zero instead of snapping to the target.
    blend_ = 0.0f;
}

// The base is restored only if the bone still has exactly the rotation written here; if it
// differs, something else has posed it since and that pose stands.
void LookAtSolver::ReleaseBone() {
    // Hand the bone back as it was before the offset.
    if (GameObject* head = solvedBone_.get(); head && wrote_ && head->transform().localRotation() == written_)
        head->transform().SetLocalRotation(base_);
    solvedBone_ = nullptr;
    wrote_ = false;
    axesKnown_ = false;
}

void LookAtSolver::Deserialize(const nlohmann::json& data, SceneReader& reader) {
    if (auto it = data.find("headBone"); it != data.end()) reader.Bind(headBone, *it);
    if (auto it = data.find("target"); it != data.end()) reader.Bind(target_, *it);
    // A missing key or a non-finite number leaves the field as it was; other values are clamped to
    // 0..most.
    auto angle = [&](const char* name, float& field, float most) {
        const float value = data.value(name, field);
        if (std::isfinite(value)) field = std::clamp(value, 0.0f, most);
    };
    angle("yawLimit", yawLimit, 180.0f);
    angle("pitchLimit", pitchLimit, 90.0f);
    angle("easeSeconds", easeSeconds, 60.0f);
    if (auto it = data.find("lookEnabled"); it != data.end() && it->is_boolean())
        lookEnabled_ = it->get<bool>();
}

void LookAtSolver::RemapReferences(const ObjectMap& map) {
    headBone = map.Map(headBone);
    target_ = map.Map(target_);
}

void LookAtSolver::SetTarget(GameObject* target) {
    target_ = target;
}

float LookAtSolver::weight() const {
    // Smoothstep, so the turn starts and stops gently: a blend of 0.25 gives 0.0625 * 2.5, about
    // 0.16.
    return blend_ * blend_ * (3.0f - 2.0f * blend_);
}

void LookAtSolver::Solve(float deltaTime) {
    if (!headBone) headBone = gameObject().name() == "Head" ? &gameObject() : gameObject().FindDeep("Head");
    GameObject* head = headBone.get();
    if (head != solvedBone_.get()) {
        ReleaseBone();
        solvedBone_ = head;
    }
    if (!head) return;
    Transform& t = head->transform();

    // The animated pose, or the last base when nothing rewrote the bone.
    if (!wrote_ || t.localRotation() != written_) base_ = t.localRotation();
    // The offset is taken off before anything is measured; otherwise it would add up from call to
    // call on a bone that no animation rewrites.
    t.SetLocalRotation(base_);

    if (!axesKnown_) {
        // Finds which of the bone's own axes match this object's forward and up, so any bone
        // orientation works. They are measured once per bone, from the pose at that moment, which
        // is taken as facing forward.
        const glm::quat inv = glm::inverse(t.rotation());
        forwardAxis_ = glm::normalize(inv * transform().forward());
        upAxis_ = glm::normalize(inv * transform().up());
        axesKnown_ = true;
    }

    const bool want = lookEnabled_ && target_;
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;
    // With easeSeconds 0.5, a step of 0.1 s moves the blend by 0.2; with 0 it jumps at once.
    const float rate = easeSeconds > 0.0f ? deltaTime / easeSeconds : 1.0f;
    blend_ = std::clamp(blend_ + (want ? rate : -rate), 0.0f, 1.0f);
    const float w = weight();
    if (w <= 0.0f || !target_) {
        // Recording the base as the written value lets the next call notice whether the bone was
        // animated in between.
        written_ = base_;
        wrote_ = true;
        return;
    }

    // The direction is expressed in the space of the unturned bone, the same space as the stored
    // axes.
    const glm::vec3 toTarget = glm::inverse(t.rotation()) * (target_->transform().position() - t.position());
    const glm::vec3 right = glm::normalize(glm::cross(upAxis_, forwardAxis_));
    const float x = glm::dot(toTarget, right), y = glm::dot(toTarget, upAxis_),
                z = glm::dot(toTarget, forwardAxis_);
    // A target at the head's own position gives no direction to turn to.
    if (x * x + y * y + z * z < 1e-10f) {
        written_ = base_;
        wrote_ = true;
        return;
    }
    const float yawMax = glm::radians(std::clamp(yawLimit, 0.0f, 180.0f));
    const float pitchMax = glm::radians(std::clamp(pitchLimit, 0.0f, 90.0f));
    // A target straight to the right has z = 0, so atan2 gives 90 degrees, and a yawLimit of 60
    // cuts that to 60.
    const float yaw = std::clamp(std::atan2(x, z), -yawMax, yawMax);
    const float pitch = std::clamp(std::atan2(y, std::sqrt(x * x + z * z)), -pitchMax, pitchMax);
    // Yaw about up, then pitch about right (a positive angle about right
    // tips forward down, so the pitch goes in negated).
    const glm::quat offset = glm::angleAxis(yaw * w, upAxis_) * glm::angleAxis(-pitch * w, right);
    // Multiplying on the right applies the offset in the bone's own space, where its axes were
    // measured.
    written_ = glm::normalize(base_ * offset);
    t.SetLocalRotation(written_);
    wrote_ = true;
}

}  // namespace engine
