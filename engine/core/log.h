// Platform log: the one place log lines leave the program.
//
// Lines go to stderr with their level, and to every registered listener
// (tests capture errors with it, the script runner answers `expect-log`).
// Listeners run on the thread that logs; worker threads log through here too,
// so listeners must be cheap and thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

class Log {
public:
    using Listener = std::function<void(LogLevel, std::string_view)>;

    // Developer tracing: dropped unless SetDebugOutput(true), then written as Info.
    static void Debug(std::string_view message);
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Returns an id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Lines below this level are not printed to stderr (listeners still see them).
    static void SetConsoleLevel(LogLevel level);
    static void SetDebugOutput(bool on);
};

}  // namespace engine
