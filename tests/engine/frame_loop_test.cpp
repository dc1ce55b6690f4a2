// The frame loop runs one frame's phases in the documented order.
#include "engine/frame_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/engine_fixture.h"
#include "engine/input/input.h"
#include "engine/input/input_queue.h"
#include "engine/scene/game_object.h"

namespace {

using namespace engine;
using Trace = std::vector<std::string>;

// Shows when a requested destruction really happens. It has to be destroyed within the test body:
// the engine is taken down only after the body has returned, when the trace it points to is gone.
class Doomed : public Component {
public:
    Trace* trace = nullptr;
    void OnDestroy() override { trace->push_back("OnDestroy"); }
};

// Records its hooks; its first Update destroys `doomed`, whose OnDestroy
// comes at the end of the frame.
class Recorder : public Component {
public:
    // Borrowed from the test and needed from the first frame on, since Start already writes to it.
    Trace* trace = nullptr;
    Doomed* doomed = nullptr;
    void Start() override { trace->push_back("Start"); }
    void Update() override {
        trace->push_back(Input::GetKeyUp(Key::Back) ? "Update (back released)" : "Update");
        // Clearing the pointer while passing it on makes this happen once, so later Updates do not
        // touch a dead component. Only the component is destroyed; its object and this recorder
        // live on into the second frame.
        if (doomed) GameObject::Destroy(std::exchange(doomed, nullptr));
    }
    void LateUpdate() override { trace->push_back("LateUpdate"); }
};

class FrameOrder : public EngineTest {};

// Holds a reference to the trace across its suspensions, so the trace must outlive the routine.
// Started before the first frame, it resumes twice within that frame, once after Update and once
// at the end, and is then finished.
Routine Steps(Trace& trace) {
    co_await NextFrame{};
    trace.push_back("routine");
    co_await EndOfFrame{};
    trace.push_back("end-of-frame routine");
}

}  // namespace

TEST_F(FrameOrder, PhasesRunInTheDocumentedOrder) {
    Trace trace;
    constexpr std::pair<FramePhase, const char*> phases[] = {{FramePhase::Input, "input phase"},
                                                             {FramePhase::Update, "update phase"},
                                                             {FramePhase::Routines, "routines phase"},
                                                             {FramePhase::Animation, "animation phase"},
                                                             {FramePhase::LateUpdate, "late update phase"},
                                                             {FramePhase::Render, "render phase"},
                                                             {FramePhase::EndOfFrame, "end-of-frame phase"},
                                                             {FramePhase::Present, "present phase"}};
    // Added in reverse: hooks run by phase, not in the order they were added.
    for (auto it = std::rbegin(phases); it != std::rend(phases); ++it)
        loop_.AddPhaseHook(it->first, [&trace, name = it->second] { trace.push_back(name); });
    // Added after the "input phase" hook of the same phase, and expected after it in the trace:
    // within one phase, hooks run in the order they were added.
    loop_.AddPhaseHook(FramePhase::Input, [&trace] {
        if (Input::GetKeyUp(Key::Back)) trace.push_back("back released");
    });

    auto* host = GameObject::Create("Recorder");
    auto* recorder = host->AddComponent<Recorder>();
    recorder->trace = &trace;
    recorder->doomed = host->AddComponent<Doomed>();
    recorder->doomed->trace = &trace;
    recorder->StartRoutine(Steps(trace));
    MainThread::Post([&trace] { trace.push_back("main-thread work"); });
    // Only queues the event. The key state changes when the frame takes it in, before the Input
    // hooks run, so both the hook and Update see the release.
    InputQueue::Get().Push(KeyEvent{KeyPhase::Up, Key::Back});

    RunFrames(1);
    EXPECT_EQ(trace, (Trace{"main-thread work", "input phase", "back released", "Start",
                            "Update (back released)", "update phase", "routine", "routines phase",
                            "animation phase", "LateUpdate", "late update phase", "render phase",
                            "end-of-frame routine", "end-of-frame phase", "OnDestroy", "present phase"}));
    // The key state lasts one frame.
    trace.clear();
    // The work posted, Start, the routine and OnDestroy belonged to the first frame alone, so only
    // the recurring entries are left.
    RunFrames(1);
    EXPECT_EQ(trace, (Trace{"input phase", "Update", "update phase", "routines phase", "animation phase",
                            "LateUpdate", "late update phase", "render phase", "end-of-frame phase",
                            "present phase"}));
}
