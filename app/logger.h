// Logger: the app's log facade. Log() is debug output and is switched off;
// warnings and errors go to the platform log.
#pragma once

#include <string_view>

#include "engine/core/log.h"

class Logger {
public:
    static void Log(std::string_view) {}
    static void LogWarning(std::string_view message) { engine::Log::Warning(message); }
    static void LogError(std::string_view message) { engine::Log::Error(message); }
    static void LogAssert(bool, std::string_view) {}
};
