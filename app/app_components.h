// Registers the app's component types for scene files. The engine's own
// types and the prefab loader are registered by engine::Engine::Create.
#pragma once

void RegisterAppComponents();
