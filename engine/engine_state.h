// ClearEngineState: ends every object, routine, pending callback, scene load
// and cached asset, back to the state of a fresh process (app shutdown, tests).
#pragma once

namespace engine {
void ClearEngineState();
}
