/*
 * Drives coroutines across frames: a routine takes its first step when started and, if it
 * suspends, its handle is kept in a list walked once per phase. The awaiters record in the promise
 * what they wait for, and the walk reads that to decide whether to resume. During a walk new
 * entries go to starting_ and stopped ones are only flagged, so the list being walked neither
 * grows nor shrinks.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
// Swallowing the exception here lets the coroutine reach final_suspend, so it counts as done and a
// parent awaiting it goes on as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

RoutineScheduler& RoutineScheduler::Get() {
    static RoutineScheduler scheduler;
    return scheduler;
}

void RoutineScheduler::Resume(Entry& entry) {
    entry.handle.promise().wait = RoutineWait::None;
    entry.handle.resume();
    if (entry.handle.done()) {
        if (entry.doneFlag) *entry.doneFlag = true;
        entry.stopped = true;
    }
    // Run compares this stamp with the current frame: a routine suspended in frame 7 has its
    // frame-counted waits looked at from frame 8.
    entry.suspendedFrame = Time::frameCount();
}

void RoutineScheduler::Start(Routine routine, Component* owner) {
    Routine::Handle handle = routine.Release();
    if (!handle) return;
    handle.promise().owner = owner;
    Entry entry{handle, owner, nullptr};
    Resume(entry);
    if (entry.stopped) {
        handle.destroy();
        return;
    }
    (running_ ? starting_ : routines_).push_back(std::move(entry));
}

bool Routine::ChildAwaiter::await_suspend(Routine::Handle parent) {
    auto& scheduler = RoutineScheduler::Get();
    // Release takes the frame away from the awaiter, whose destructor would otherwise destroy it a
    // second time.
    Routine::Handle handle = child.Release();
    handle.promise().owner = parent.promise().owner;
    RoutineScheduler::Entry entry{handle, parent.promise().owner, done};
    scheduler.Resume(entry);
    if (entry.stopped) {
        handle.destroy();
        return false;  // finished in its first step: the parent goes on at once
    }
    (scheduler.running_ ? scheduler.starting_ : scheduler.routines_).push_back(std::move(entry));
    parent.promise().wait = RoutineWait::Child;
    parent.promise().childDone = done;
    return true;
}

void RoutineScheduler::StopAll(Component* owner) {
    for (auto* list : {&routines_, &starting_}) {
        for (auto& entry : *list) {
            if (entry.owner == owner) entry.stopped = true;
        }
    }
    // During a walk the flagged routine may be the one executing, so its frame must outlive this
    // call; Run destroys it after a walk.
    if (!running_) {
        for (auto* list : {&routines_, &starting_}) {
            std::erase_if(*list, [](Entry& e) {
                if (e.stopped) e.handle.destroy();
                return e.stopped;
            });
        }
    }
}

void RoutineScheduler::Run(RoutinePhase phase) {
    running_ = true;
    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        Entry& entry = routines_[i];
        if (entry.stopped) continue;
        auto& promise = entry.handle.promise();
        // Waits counted in frames start with the frame after the suspension.
        const bool laterFrame = Time::frameCount() > entry.suspendedFrame;
        bool resume = false;
        switch (promise.wait) {
            case RoutineWait::NextFrame:
                resume = phase == RoutinePhase::Update && laterFrame;
                break;
            case RoutineWait::EndOfFrame:
                // No later-frame check: a wait begun in this frame's Update phase ends in the same
                // frame.
                resume = phase == RoutinePhase::EndOfFrame;
                break;
            case RoutineWait::Seconds:
                if (phase == RoutinePhase::Update && laterFrame) {
                    // With dt 0.04, Seconds{0.1} begun in frame 10 counts down to 0.06, 0.02 and
                    // -0.02, so it resumes in frame 13.
                    promise.secondsLeft -= dt;
                    resume = promise.secondsLeft <= 0.0f;
                }
                break;
            case RoutineWait::Until:
                resume = phase == RoutinePhase::Update && laterFrame && promise.until && promise.until();
                break;
            case RoutineWait::Child:
                resume = promise.childDone && *promise.childDone;
                break;
            case RoutineWait::None:
                resume = phase == RoutinePhase::Update && laterFrame;
                break;
        }
        if (resume) Resume(routines_[i]);
    }
    // A child that ended during this walk may sit after its parent in the
    // list: let such parents go on in this same phase.
    for (bool resumed = true; resumed;) {
        // Passes repeat until one resumes nothing. With grandparent, parent and child at 0, 1 and
        // 2, the child's end frees 1 in the first pass, and the end of 1 frees 0 in the second.
        resumed = false;
        for (std::size_t i = 0; i < routines_.size(); ++i) {
            Entry& entry = routines_[i];
            auto& promise = entry.handle.promise();
            if (entry.stopped || promise.wait != RoutineWait::Child || !promise.childDone ||
                !*promise.childDone)
                continue;
            Resume(routines_[i]);
            resumed = true;
        }
    }
    running_ = false;
    std::erase_if(routines_, [](Entry& e) {
        if (e.stopped) e.handle.destroy();
        return e.stopped;
    });
    // Routines started during this walk wait for the next one.
    for (auto& entry : starting_) routines_.push_back(std::move(entry));
    starting_.clear();
}

void RoutineScheduler::Clear() {
    for (auto* list : {&routines_, &starting_}) {
        // Destroys the frames at once without looking at running_, so no walk may be under way.
        for (auto& entry : *list) entry.handle.destroy();
        list->clear();
    }
}

}  // namespace engine
