// Transform: placement of a GameObject relative to its parent.
// Lives inside its GameObject; the parent/child links are the GameObject's.
// The world matrix is cached and recomputed only after this transform or one
// of its ancestors changed (bones are objects, and a skinned character asks
// for dozens of world matrices a frame).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

enum class KeepWorld { No, Yes };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const;

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& position);
    void SetLocalRotation(const glm::quat& rotation);
    void SetLocalScale(const glm::vec3& scale);

    glm::mat4 LocalMatrix() const;
    const glm::mat4& WorldMatrix() const;

    glm::vec3 position() const;
    glm::quat rotation() const;
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);

    glm::vec3 forward() const;  // +z
    glm::vec3 right() const;    // +x
    glm::vec3 up() const;       // +y

    // Turns the object so that its forward axis points at `target`.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
    // Rotates position and orientation about `point` around `axis` by `degrees`.
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void Translate(const glm::vec3& worldDelta);

    // Euler angles in degrees: rotate about z, then x, then y
    // (q = Ry(y) * Rx(x) * Rz(z)), answered in [0, 360). At gimbal lock
    // (x = +-90) z is 0 and y holds the whole turn; a zero or non-finite
    // quaternion answers (0, 0, 0).
    static glm::vec3 ToEulerDegrees(const glm::quat& q);
    static glm::quat FromEulerDegrees(const glm::vec3& degrees);

private:
    friend class GameObject;
    void SetOwner(GameObject& owner) { owner_ = &owner; }
    // Marks this transform's world matrix, and those of its descendants, stale.
    void Invalidate();

    GameObject* owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable bool worldStale_ = true;
};

}  // namespace engine
