/*
 * Ties the two camera component types to string names, so renaming a class need not change scene
 * files.
 */
#include "camera/camera_components.h"

#include "camera/camera_control.h"
#include "camera/camera_zoom.h"
#include "engine/scene/component_registry.h"

void RegisterCameraComponents() {
    engine::ComponentRegistry::Register<CameraControl>("CameraControl");
    engine::ComponentRegistry::Register<CameraZoom>("CameraZoom");
}
