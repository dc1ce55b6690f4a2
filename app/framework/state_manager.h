// StateManager: the registered states, the current one, and one stacked
// state under a pushed popup. Lookups by id are plain walks over the dozen
// registered states.
#pragma once

#include <cassert>
#include <memory>
#include <vector>

#include "app/framework/scene_base.h"
#include "engine/core/log.h"

namespace OrvikBase {

template <typename Owner>
class StateManager {
public:
    using State = SceneBase<Owner>;

    explicit StateManager(Owner* context) : context(context) {}

    State* GetCurrentState() const { return currentState; }

    State* GetState(std::int32_t id) const {
        for (auto& state : states)
            if (state->stateID == id) return state.get();
        return nullptr;
    }

    void SetState(State* next) {
        assert(next && "StateManager::SetState needs a state: look it up with GetState(id) first");
        if (next == currentState) return;
        if (currentState) currentState->Exit();
        currentState = next;
        next->Enter();
    }

    void ChangeState(std::int32_t id) {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i]->stateID == id) SetState(states[i].get());
    }

    void PushState(std::int32_t id) {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i]->stateID == id) PushState(states[i].get());
    }

    void PopState() {
        if (!stackedState) return;
        engine::Log::Debug("PopState : " + currentState->stateName);
        currentState->Exit();
        currentState = stackedState;
        stackedState = nullptr;
    }

    void Execute() {
        if (currentState) currentState->Execute();
    }

    State* currentState = nullptr;
    State* stackedState = nullptr;
    std::vector<std::unique_ptr<State>> states;
    Owner* context = nullptr;

private:
    void PushState(State* state) {
        if (state == currentState) return;
        engine::Log::Debug("PushState : " + state->stateName);
        stackedState = currentState;
        // Entered before it becomes current: during its Enter the state
        // underneath is still the current one.
        state->Enter();
        currentState = state;
    }
};

}  // namespace OrvikBase
