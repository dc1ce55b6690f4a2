/*
 * Switches a component on and off, running its hooks only while its object is active in the
 * hierarchy and otherwise just recording the flag, and ties its routines to its lifetime by
 * passing itself as their owner.
 */
#include "engine/scene/component.h"

#include "engine/core/routine.h"
#include "engine/scene/game_object.h"

namespace engine {

Component::~Component() {
    RoutineScheduler::Get().StopAll(this);
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

const std::string& Component::name() const {
    return gameObject_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
    if (enabled) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        if (!enableCalled_) {
            // Set before the hook runs, so an OnEnable that calls SetEnabled(false) still gets its
            // matching OnDisable.
            enableCalled_ = true;
            OnEnable();
        }
    } else if (enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

void Component::StartRoutine(Routine routine) {
    RoutineScheduler::Get().Start(std::move(routine), this);
}

void Component::StopAllRoutines() {
    RoutineScheduler::Get().StopAll(this);
}

}  // namespace engine
