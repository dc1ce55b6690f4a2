// Euler angles in degrees for the rotation blocks of the save-file encoding.
// Convention: rotate about z, then x, then y (q = Ry(y) * Rx(x) * Rz(z)),
// angles reported in [0, 360). Writer and reader use this same pair, so a
// rotation read back from "eulerAngles" is the one that was written.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// A zero (or otherwise degenerate) quaternion answers (0, 0, 0).
glm::vec3 EulerDegreesFromRotation(const glm::quat& rotation);
glm::quat RotationFromEulerDegrees(const glm::vec3& degrees);
