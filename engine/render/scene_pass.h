// ScenePass: one kind of world drawing (meshes, outlines, ...) that the
// renderer runs for every camera, after the camera's target is bound,
// sized and cleared, and before the UI is drawn over the window.
#pragma once

#include "engine/render/camera_view.h"

namespace engine {

class ScenePass {
public:
    virtual ~ScenePass() = default;
    virtual void Draw(const CameraView& view) = 0;
};

}  // namespace engine
