// CameraZoom: a pinch that changes the lens of the camera on its own object
// instead of moving it. Apart (multiplier above 1) magnifies: a perspective
// camera's field of view narrows (within 0.1 to 179.9 degrees), an
// orthographic camera's size shrinks (within 1 to 100). Independent of
// CameraControl; which camera carries it is the scene's choice.
#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Camera;
class GestureRecognizer;
class ScaleGestureRecognizer;
}  // namespace engine

class CameraZoom : public engine::Component {
public:
    float perspectiveZoomSpeed = 3.0f;  // degrees of field of view per unit of scale change
    float orthoZoomSpeed = 0.8f;        // orthographic size per unit of scale change
    std::shared_ptr<engine::ScaleGestureRecognizer> ScaleGesture;

    static constexpr float kMinFieldOfView = 0.1f;
    static constexpr float kMaxFieldOfView = 179.9f;
    static constexpr float kMinOrthographicSize = 1.0f;
    static constexpr float kMaxOrthographicSize = 100.0f;

    // The recogniser's callback; acts only on executing updates that change the scale.
    void Gesture_Updated(engine::GestureRecognizer& gesture);

    engine::Camera* camera() const { return _camera.get(); }

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& data, engine::SceneReader& reader) override;
    // A copy has the settings; it takes the camera of its own object.
    std::unique_ptr<engine::Component> Clone() const override;

private:
    engine::Ref<engine::Camera> _camera;
};
