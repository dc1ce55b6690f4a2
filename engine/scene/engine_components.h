// Registers the engine's own component types for scene files.
#pragma once

namespace engine {
void RegisterEngineComponents();
}
