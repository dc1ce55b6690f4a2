// CameraView: what one camera sees this frame, as the renderer hands it to
// every pass that draws into the camera's target (the 3D scene, then the UI).
#pragma once

#include <glm/glm.hpp>

namespace engine {

class Camera;

struct CameraView {
    const Camera* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};  // the camera's world position
    int width = 0;             // the target's size in pixels
    int height = 0;
};

}  // namespace engine
