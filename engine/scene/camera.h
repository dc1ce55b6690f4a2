// Camera: a component that renders the world from its object's placement.
// The first enabled camera tagged main is Camera::Main(). Every enabled
// camera is drawn each frame, into the window or into the off-screen target
// it names, cleared with its clear colour first.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/render/camera_view.h"
#include "engine/scene/component.h"

namespace engine {

class RenderTarget;

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // The main camera of the loaded scenes, or nullptr.
    static Camera* Main();
    // Every active and enabled camera, in the order they were made.
    static std::vector<Camera*> AllEnabled();

    bool isMain = true;
    float fieldOfView = 30.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 200.0f;
    glm::vec4 clearColor{0.93f, 0.90f, 0.96f, 1.0f};
    // Where the camera draws; nullptr: the window.
    std::shared_ptr<RenderTarget> target;

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    // The view for a target of width x height pixels.
    CameraView View(int width, int height) const;

    void Deserialize(const nlohmann::json& data, SceneReader& reader) override;
};

}  // namespace engine
