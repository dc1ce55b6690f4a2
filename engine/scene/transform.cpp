#include "engine/scene/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/scene/game_object.h"

namespace engine {

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

void Transform::SetLocalPosition(const glm::vec3& position) {
    localPosition_ = position;
    Invalidate();
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
    localRotation_ = rotation;
    Invalidate();
}

void Transform::SetLocalScale(const glm::vec3& scale) {
    localScale_ = scale;
    Invalidate();
}

void Transform::Invalidate() {
    // A stale transform's descendants are stale too (nothing below it can have
    // been recomputed since), so the walk stops there.
    if (worldStale_) return;
    worldStale_ = true;
    for (const auto& child : owner_->children()) child->transform().Invalidate();
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

const glm::mat4& Transform::WorldMatrix() const {
    if (worldStale_) {
        auto* p = parent();
        world_ = p ? p->WorldMatrix() * LocalMatrix() : LocalMatrix();
        worldStale_ = false;
    }
    return world_;
}

glm::vec3 Transform::position() const {
    return glm::vec3(WorldMatrix()[3]);
}

glm::quat Transform::rotation() const {
    if (auto* p = parent()) return p->rotation() * localRotation_;
    return localRotation_;
}

void Transform::SetPosition(const glm::vec3& world) {
    if (auto* p = parent()) {
        SetLocalPosition(glm::vec3(glm::inverse(p->WorldMatrix()) * glm::vec4(world, 1.0f)));
    } else {
        SetLocalPosition(world);
    }
}

void Transform::SetRotation(const glm::quat& world) {
    if (auto* p = parent()) {
        SetLocalRotation(glm::normalize(glm::inverse(p->rotation()) * world));
    } else {
        SetLocalRotation(glm::normalize(world));
    }
}

glm::vec3 Transform::forward() const {
    return glm::normalize(rotation() * glm::vec3(0, 0, 1));
}
glm::vec3 Transform::right() const {
    return glm::normalize(rotation() * glm::vec3(1, 0, 0));
}
glm::vec3 Transform::up() const {
    return glm::normalize(rotation() * glm::vec3(0, 1, 0));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 direction = target - position();
    if (glm::length(direction) < 1e-6f) return;
    direction = glm::normalize(direction);
    glm::vec3 upAxis =
        std::abs(glm::dot(direction, glm::normalize(worldUp))) > 0.9999f ? glm::vec3(0, 0, 1) : worldUp;
    // Forward is +z (left-handed, y up): build the basis x = up × z.
    glm::vec3 x = glm::normalize(glm::cross(upAxis, direction));
    glm::vec3 y = glm::cross(direction, x);
    glm::mat3 basis(x, y, direction);
    SetRotation(glm::quat_cast(basis));
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    glm::vec3 offset = position() - point;
    SetPosition(point + turn * offset);
    SetRotation(turn * rotation());
}

void Transform::Translate(const glm::vec3& worldDelta) {
    SetPosition(position() + worldDelta);
}

// Euler convention: rotation = Ry(y) * Rx(x) * Rz(z), degrees.
glm::quat Transform::FromEulerDegrees(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

namespace {

float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    // fmod of a tiny negative number plus 360 rounds to exactly 360.
    if (wrapped >= 360.0f) wrapped = 0.0f;
    return wrapped;
}

}  // namespace

glm::vec3 Transform::ToEulerDegrees(const glm::quat& q) {
    const float length = glm::length(q);
    if (!(length > 1e-6f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
    // glm matrices are column-major: m[column][row].
    const glm::mat3 m = glm::mat3_cast(q / length);
    // With R = Ry * Rx * Rz: R(1,2) = -sin x, R(0,2) = sin y cos x, R(2,2) = cos y cos x,
    // R(1,0) = cos x sin z, R(1,1) = cos x cos z.
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x, y, z;
    if (std::abs(sinX) < 0.99999f) {
        x = std::asin(sinX);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: x is a quarter turn and only y + z (or y - z) is
        // defined; all of it goes into y.
        x = sinX > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace engine
