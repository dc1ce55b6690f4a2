/*
 * Resets the engine's process-wide state in dependency order: the UI first, since it points into
 * objects, then the world, and cached assets last, since objects hold them until they are gone.
 */
#include "engine/engine_state.h"

#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/input/input.h"
#include "engine/input/input_queue.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

void ClearEngineState() {
    ui::UiSystem::Get().Clear();
    SceneManager::Clear();
    SceneManager::SetDeterministic(false);
    World::Get().Clear();
    RoutineScheduler::Get().Clear();
    MainThread::Clear();
    InputQueue::Get().Clear();
    Input::EndFrame();
    Resources::UnloadAll();
}

}  // namespace engine
