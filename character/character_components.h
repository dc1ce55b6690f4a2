// The character's component types for scene and prefab files: "ModelHandler",
// "ColorChanger" and "LookAtSolver" (the engine's solver with its settings
// read from the file). The app registers them once at start.
#pragma once

void RegisterCharacterComponents();
