/*
 * Keeps a list of the live cameras and turns a camera's placement and lens settings into matrices.
 * Constructors add to the list and destructors remove from it, so it stays in construction order,
 * which decides the main camera when several qualify. View bundles both matrices with the position
 * and target size.
 */
#include "engine/scene/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {
namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera::Camera() {
    Cameras().push_back(this);
}

Camera::~Camera() {
    std::erase(Cameras(), this);
}

Camera* Camera::Main() {
    for (Camera* camera : Cameras()) {
        if (camera->isMain && camera->isActiveAndEnabled() && !camera->gameObject().isDestroyed())
            return camera;
    }
    return nullptr;
}

std::vector<Camera*> Camera::AllEnabled() {
    std::vector<Camera*> enabled;
    for (Camera* camera : Cameras())
        if (camera->isActiveAndEnabled() && !camera->gameObject().isDestroyed()) enabled.push_back(camera);
    return enabled;
}

CameraView Camera::View(int width, int height) const {
    CameraView view;
    view.camera = this;
    view.view = ViewMatrix();
    // Cast before dividing, as integer division would give 1920 by 1080 an aspect of 1 instead of
    // 1.78; a zero height falls back to 1.
    view.projection = ProjectionMatrix(height > 0 ? float(width) / float(height) : 1.0f);
    view.position = transform().position();
    view.width = width;
    view.height = height;
    return view;
}

glm::mat4 Camera::ViewMatrix() const {
    // Left-handed, y up, looking down +z: flip z into GL's right-handed view.
    glm::mat4 world = transform().WorldMatrix();
    glm::mat4 view = glm::inverse(world);
    // The flip stands on the left, so it acts after the inverse: a point 5 units ahead goes from z
    // = 5 to z = -5, where glm::perspective looks.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * view;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

void Camera::Deserialize(const nlohmann::json& data, SceneReader&) {
    // Absent keys keep the current values.
    isMain = data.value("main", isMain);
    fieldOfView = data.value("fieldOfView", fieldOfView);
    nearClip = data.value("near", nearClip);
    farClip = data.value("far", farClip);
    if (auto it = data.find("clearColor"); it != data.end() && it->is_array() && it->size() == 4)
        clearColor = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                      (*it)[3].get<float>()};
}

}  // namespace engine
