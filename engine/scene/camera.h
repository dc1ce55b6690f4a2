// Camera: a component that renders the world from its object's placement.
// The first enabled camera tagged main is Camera::Main().
#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // The main camera of the loaded scenes, or nullptr.
    static Camera* Main();

    bool isMain = true;
    float fieldOfView = 30.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 200.0f;
    glm::vec4 clearColor{0.93f, 0.90f, 0.96f, 1.0f};

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
};

}  // namespace engine
