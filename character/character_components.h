// The character's component types for scene and prefab files: "ModelHandler"
// and "ColorChanger". The app registers them once at start; the rig's
// solvers and colliders are the engine's own types.
#pragma once

void RegisterCharacterComponents();
