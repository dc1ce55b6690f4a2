// Routine: work that spans frames, written as a C++20 coroutine.
//
//   Routine Fade(Image* image) {
//       for (int i = 0; i < 10; ++i) { image->color.a -= 0.1f; co_await NextFrame{}; }
//       co_await Seconds{0.5f};
//       co_await EndOfFrame{};   // after rendering: the finished frame can be read
//   }
//   component->StartRoutine(Fade(image));
//
// A routine runs its first step inside StartRoutine, then is resumed by the
// frame loop when its wait is over. It ends with the component that started it.
// `co_await OtherRoutine()` runs the inner routine to its end first.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;

enum class RoutineWait { None, NextFrame, EndOfFrame, Seconds, Until, Child };

class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        float secondsLeft = 0.0f;
        std::function<bool()> until;
        std::shared_ptr<bool> childDone;
        Component* owner = nullptr;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    bool done() const { return !handle_ || handle_.done(); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it to its end.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    Handle handle_;
};

// ---- waits ------------------------------------------------------------------
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::NextFrame; }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::EndOfFrame; }
    void await_resume() const noexcept {}
};

// Scaled time (Time::deltaTime), counted from the next frame on.
struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = RoutineWait::Seconds;
        h.promise().secondsLeft = seconds;
    }
    void await_resume() const noexcept {}
};

// Checked once per frame.
struct Until {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = RoutineWait::Until;
        h.promise().until = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

// ---- the scheduler ------------------------------------------------------------
enum class RoutinePhase { Update, EndOfFrame };

class RoutineScheduler {
public:
    static RoutineScheduler& Get();

    // Runs the first step now; keeps the routine when it is not finished.
    void Start(Routine routine, Component* owner);
    void StopAll(Component* owner);
    void Run(RoutinePhase phase);
    void Clear();
    std::size_t Count() const { return routines_.size(); }

private:
    friend struct Routine::ChildAwaiter;
    struct Entry {
        Routine::Handle handle;
        Component* owner;
        std::shared_ptr<bool> doneFlag;
        bool stopped = false;
        std::int64_t suspendedFrame = 0;
    };
    void Resume(Entry& entry);
    std::vector<Entry> routines_;
    std::vector<Entry> starting_;
    bool running_ = false;
};

struct Routine::ChildAwaiter {
    Routine child;
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    bool await_ready() const noexcept { return child.done(); }
    bool await_suspend(Routine::Handle parent);
    void await_resume() const noexcept {}
};

inline Routine::ChildAwaiter Routine::operator co_await() && {
    return ChildAwaiter{std::move(*this)};
}

}  // namespace engine
