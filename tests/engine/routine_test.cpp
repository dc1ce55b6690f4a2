// Routines stepped by the frame loop, and work handed to the main thread.
#include "engine/core/routine.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/engine_fixture.h"
#include "engine/frame_loop.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace {

using namespace engine;
using Trace = std::vector<std::string>;

// "<what>@<frame>", so a trace shows in which frame each step ran.
std::string At(std::string_view what) {
    // The frame number is read when the step runs. Before the first frame it is 0.
    return fmt::format("{}@{}", what, Time::frameCount());
}

// Runs `onUpdate` from its Update (routines started there begin mid-frame).
class Host : public Component {
public:
    std::function<void()> onUpdate;
    void Update() override {
        // The callback is taken out before it is called, so it runs in one Update only and may set
        // a new one for the next frame.
        if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
};

// Sets a flag when the routine frame holding it is destroyed.
struct FrameGuard {
    // Shared with the test, so the flag can still be read after the routine frame has gone.
    std::shared_ptr<bool> freed;
    ~FrameGuard() {
        if (freed) *freed = true;
    }
};

class Routines : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host_ = GameObject::Create("Host")->AddComponent<Host>();
        // Adds a "render@N" line to each frame, which lets a trace show whether a step ran before
        // or after rendering.
        loop_.AddPhaseHook(FramePhase::Render, [this] { trace_.push_back(At("render")); });
    }
    // The trace without the render markers.
    Trace Steps() const {
        Trace steps;
        for (auto& line : trace_)
            if (line.rfind("render", 0) != 0) steps.push_back(line);
        return steps;
    }

    // Not owned: the scene object owns the component, and the pointer must not be used once that
    // object is destroyed.
    Host* host_ = nullptr;
    Trace trace_;
};

// The name is taken by value, so it lives in the coroutine frame across waits; the trace is a
// reference and has to outlive the routine. With 2 steps from frame 0 it writes name@0, name@1 and
// "name end@2". With 0 steps it ends without waiting.
Routine EveryFrame(Trace& trace, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        trace.push_back(At(name));
        co_await NextFrame{};
    }
    trace.push_back(At(name + " end"));
}

TEST_F(Routines, FirstStepRunsInsideStartRoutine) {
    host_->StartRoutine(EveryFrame(trace_, "a", 1));
    EXPECT_EQ(trace_, Trace{"a@0"});
    EXPECT_EQ(RoutineScheduler::Get().Count(), 1u);

    // A routine with no wait ends inside StartRoutine and is not kept.
    host_->StartRoutine(EveryFrame(trace_, "b", 0));
    EXPECT_EQ(trace_, (Trace{"a@0", "b end@0"}));
    EXPECT_EQ(RoutineScheduler::Get().Count(), 1u);
}

TEST_F(Routines, NextFrameResumesInTheFollowingFrameWhereverItWasStarted) {
    // Started between frames, from an Update, and from another routine's step.
    host_->StartRoutine(EveryFrame(trace_, "outside", 2));
    RunFrames(1);
    host_->onUpdate = [this] { host_->StartRoutine(EveryFrame(trace_, "update", 2)); };
    // The lambda has no captures on purpose. The closure is a temporary that dies after this
    // statement, while parameters are kept in the coroutine frame.
    host_->StartRoutine([](Component* host, Trace& trace) -> Routine {
        co_await NextFrame{};
        host->StartRoutine(EveryFrame(trace, "nested", 2));
    }(host_, trace_));
    RunFrames(4);
    // In frame 2 the host's Update starts a routine before waiting routines resume, hence
    // "update@2" comes first. Neither it nor "nested" may be resumed again in the frame it began
    // in, so their second steps wait for frame 3.
    EXPECT_EQ(Steps(), (Trace{"outside@0", "outside@1", "update@2", "outside end@2", "nested@2", "update@3",
                              "nested@3", "update end@4", "nested end@4"}));
}

TEST_F(Routines, EndOfFrameResumesAfterRenderingInTheSameFrame) {
    host_->StartRoutine([](Trace& trace) -> Routine {
        co_await NextFrame{};
        trace.push_back(At("update"));
        co_await EndOfFrame{};
        trace.push_back(At("end"));
        co_await EndOfFrame{};
        trace.push_back(At("end"));
        co_await NextFrame{};
        trace.push_back(At("update"));
    }(trace_));
    RunFrames(3);
    // The second EndOfFrame is awaited after render@1, so it can only mean the end of frame 2. The
    // NextFrame awaited there resumes in the update of frame 3, before it renders.
    EXPECT_EQ(trace_, (Trace{"update@1", "render@1", "end@1", "render@2", "end@2", "update@3", "render@3"}));
}

TEST_F(Routines, SecondsCountScaledFixedStepsFromTheNextFrame) {
    struct Case {
        float seconds;
        float timeScale;
        int resumeFrame;
    };
    // 30 frames a second: 0.25 s is 7.5 steps, so it is over in the 8th.
    const Case cases[] = {{0.25f, 1.0f, 8}, {0.26f, 0.5f, 16}, {0.0f, 1.0f, 1}, {0.9f, 2.0f, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} s at scale {}", c.seconds, c.timeScale));
        // Sets the frame count back to 0, so resumeFrame counts from the start of the case.
        Time::Reset();
        Time::SetTimeScale(c.timeScale);
        trace_.clear();
        host_->StartRoutine([](Trace& trace, float seconds) -> Routine {
            co_await Seconds{seconds};
            trace.push_back(At("done"));
        }(trace_, c.seconds));
        RunFrames(20);
        EXPECT_EQ(Steps(), Trace{fmt::format("done@{}", c.resumeFrame)});
    }
}

TEST_F(Routines, UntilIsCheckedOncePerFrameAndSkippedWhenAlreadyTrue) {
    bool open = false;
    int checks = 0;
    host_->StartRoutine([](Trace& trace, bool& open, int& checks) -> Routine {
        co_await Until{[&] {
            ++checks;
            return open;
        }};
        trace.push_back(At("open"));
        co_await Until{[] { return true; }};
        trace.push_back(At("again"));
    }(trace_, open, checks));
    EXPECT_EQ(checks, 1);
    RunFrames(3);
    // One check when the wait began and one in each of frames 1 to 3.
    EXPECT_EQ(checks, 4);
    EXPECT_TRUE(Steps().empty());
    open = true;
    RunFrames(2);
    // The second Until is already true, so the routine goes straight on and both lines carry frame
    // 4.
    EXPECT_EQ(Steps(), (Trace{"open@4", "again@4"}));
    EXPECT_EQ(checks, 5);
}

TEST_F(Routines, AwaitingAChildRunsItToItsEndFirst) {
    host_->StartRoutine([](Trace& trace) -> Routine {
        trace.push_back(At("parent"));
        co_await EveryFrame(trace, "child", 2);
        trace.push_back(At("parent after child"));
        co_await EveryFrame(trace, "instant", 0);
        trace.push_back(At("parent after instant"));
    }(trace_));
    EXPECT_EQ(trace_, (Trace{"parent@0", "child@0"}));
    RunFrames(3);
    // The child ends in frame 2 and its parent goes on in that same frame. A child that never
    // waits costs no frame either.
    EXPECT_EQ(Steps(), (Trace{"parent@0", "child@0", "child@1", "child end@2", "parent after child@2",
                              "instant end@2", "parent after instant@2"}));
    EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
}

TEST_F(Routines, ChildAwaitedFromALaterStepStillResumesItsParentInTheUpdatePhase) {
    host_->StartRoutine([](Trace& trace) -> Routine {
        co_await NextFrame{};
        co_await EveryFrame(trace, "child", 1);
        trace.push_back(At("parent"));
    }(trace_));
    RunFrames(3);
    // "parent@2" stands before "render@2": coming back from a child must not push the parent to a
    // later phase.
    EXPECT_EQ(trace_, (Trace{"child@1", "render@1", "child end@2", "parent@2", "render@2", "render@3"}));
}

TEST_F(Routines, RoutinesEndWithTheirComponent) {
    auto freed = std::make_shared<bool>(false);
    auto forever = [](Trace& trace, std::shared_ptr<bool> freed) -> Routine {
        // Lives in the coroutine frame of an endless loop, so its destructor runs only if the
        // frame itself is destroyed, not merely left unresumed.
        FrameGuard guard{std::move(freed)};
        for (;;) {
            trace.push_back(At("tick"));
            co_await NextFrame{};
        }
    };
    host_->StartRoutine(forever(trace_, freed));
    // The child of a routine belongs to the same component.
    host_->StartRoutine([](Trace& trace) -> Routine { co_await EveryFrame(trace, "child", 100); }(trace_));
    RunFrames(2);
    // Three, because an awaited child is counted beside its parent: the endless routine, the
    // parent and its child.
    EXPECT_EQ(RoutineScheduler::Get().Count(), 3u);

    GameObject::Destroy(&host_->gameObject());
    RunFrames(1);
    EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
    EXPECT_TRUE(*freed);
    // The frames that follow must add no steps; a routine still being resumed would lengthen the
    // trace.
    const auto steps = Steps().size();
    RunFrames(2);
    EXPECT_EQ(Steps().size(), steps);
}

TEST_F(Routines, StopAllRoutinesLeavesOtherComponentsRunning) {
    Host* other = GameObject::Create("Other")->AddComponent<Host>();
    host_->StartRoutine(EveryFrame(trace_, "host", 10));
    other->StartRoutine(EveryFrame(trace_, "other", 10));
    host_->StopAllRoutines();
    RunFrames(1);
    // "host@0" is there because the first step ran inside StartRoutine, before the stop.
    EXPECT_EQ(Steps(), (Trace{"host@0", "other@0", "other@1"}));
}

TEST(RoutineMainThread, PostedWorkRunsAtTheNextDrainOnTheMainThread) {
    // This test does not use the fixture, so it empties the shared queue and resets the shared
    // clock itself.
    MainThread::Clear();
    Time::Reset();
    FrameLoop loop(Clock::Fixed);
    Trace trace;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> onMain{false};

    MainThread::Post([&] {
        trace.push_back(At("posted"));
        // Posted while draining: waits for the next drain.
        MainThread::Post([&] { trace.push_back(At("posted while draining")); });
    });
    std::thread worker([&] {
        MainThread::Post([&] {
            onMain = std::this_thread::get_id() == mainId;
            trace.push_back(At("from worker"));
        });
    });
    // Joining first puts the worker's item in the queue before the checks, always behind the one
    // posted earlier. The trace needs no lock, as it is only touched by work that runs in the
    // drain.
    worker.join();
    EXPECT_TRUE(trace.empty());
    // Two, not three: the inner Post happens only when the first item runs.
    EXPECT_EQ(MainThread::PendingCount(), 2u);

    loop.RunFrame();
    EXPECT_EQ(trace, (Trace{"posted@1", "from worker@1"}));
    EXPECT_TRUE(onMain);
    loop.RunFrame();
    EXPECT_EQ(trace, (Trace{"posted@1", "from worker@1", "posted while draining@2"}));
    EXPECT_EQ(MainThread::PendingCount(), 0u);
    Time::Reset();
}

}  // namespace
