// FrameFences: keeps the GPU no more than a few frames behind the CPU.
//
// GL calls only queue work; the driver draws later. A loop that never waits
// (no vsync headless, a software rasteriser slower than the CPU) queues frame
// after frame, and each queued frame keeps its command buffers, its copies
// of the bone matrices and its textures' uploads alive in the driver. After
// each frame is shown, FrameShown puts a fence behind it and, when more
// frames than allowed are still being drawn, waits for the oldest one's.
// WaitForAll waits for every frame shown so far (a benchmark's timed batch
// ends with finished frames, not queued ones).
// The GL context these fences were made in must be current for every call,
// the destructor included.
#pragma once

#include <deque>

namespace engine {

class FrameFences {
public:
    explicit FrameFences(int maxInFlight) : maxInFlight_(maxInFlight < 1 ? 1 : maxInFlight) {}
    ~FrameFences();
    FrameFences(const FrameFences&) = delete;
    FrameFences& operator=(const FrameFences&) = delete;

    // Marks the end of a frame's GL work and keeps at most maxInFlight frames
    // being drawn.
    void FrameShown();
    // Blocks until every frame shown so far is drawn.
    void WaitForAll();

    // Frames shown whose drawing the fences have not yet seen end.
    int framesInFlight() const { return int(fences_.size()); }
    int maxInFlight() const { return maxInFlight_; }

private:
    void WaitForOldest();

    int maxInFlight_;
    std::deque<void*> fences_;  // GLsync, oldest first
    // Each trouble is logged once: it would recur every frame.
    bool reportedNoFence_ = false;
    bool reportedStall_ = false;
};

}  // namespace engine
