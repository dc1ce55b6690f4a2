// Registers the camera folder's component types for scene files
// ("CameraControl", "CameraZoom").
#pragma once

void RegisterCameraComponents();
