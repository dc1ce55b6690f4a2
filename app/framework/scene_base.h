// SceneBase: the base of every screen state. A state has an id, a name for
// log lines, and the owner it works for (`context`). Entries, exits and
// messages leave an information line in the platform log.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/log.h"

namespace OrvikBase {

template <typename Owner>
class SceneBase {
public:
    SceneBase(Owner* context, std::int32_t stateID, std::string stateName)
        : stateID(stateID), stateName(std::move(stateName)), context(context) {}
    virtual ~SceneBase() = default;

    virtual void Enter() { engine::Log::Info("Enter : " + stateName); }
    virtual void Execute() {}
    virtual void Exit() { engine::Log::Info("Exit : " + stateName); }
    virtual void HandleMessage(const std::string& msg) { engine::Log::Info("Handle Message : " + msg); }

    std::int32_t stateID = -1;
    std::string stateName;
    Owner* context = nullptr;
};

}  // namespace OrvikBase
