/*
 * Funnels each log call into Write, which prints to stderr and then passes the line to the
 * registered listeners. One mutex guards the listener list, the id counter and the console level,
 * while the debug switch is a separate atomic.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
};

// Atomic so that Debug can drop a line without taking the mutex; relaxed order is enough because
// no other data hangs on the flag.
std::atomic<bool> debugOutput{false};

// Built on first call, so logging already works during static initialisation.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Debug(std::string_view message) {
    if (debugOutput.load(std::memory_order_relaxed)) Write(LogLevel::Info, message);
}
void Log::Info(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& state = State();
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(state.mutex);
        // Relies on the enum's order: with Warning set, Info (0 < 1) is skipped here but still
        // reaches listeners.
        if (level >= state.consoleLevel) {
            std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()),
                         LogLevelName(level).data(), static_cast<int>(message.size()), message.data());
        }
        listeners.reserve(state.listeners.size());
        // Copies outlive the lock, so a listener removed by another thread meanwhile may still get
        // this line.
        for (auto& entry : state.listeners) listeners.push_back(entry.second);
    }
    // Called outside the lock so a listener may log or unregister itself.
    for (auto& listener : listeners) listener(level, message);
}

int Log::AddListener(Listener listener) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Ids are not reused after removal, so a stale id erases nothing.
    int id = state.nextId++;
    state.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.listeners, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetConsoleLevel(LogLevel level) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.consoleLevel = level;
}

void Log::SetDebugOutput(bool on) {
    debugOutput.store(on, std::memory_order_relaxed);
}

}  // namespace engine
