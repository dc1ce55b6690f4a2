// FrameLoop: one frame of the engine, in the order every part relies on:
//   1. main-thread work posted since the last frame (platform callbacks, workers)
//   2. platform events and input
//   3. component Start/Update
//   4. routines, then scene activation
//   5. rendering (the frame callback)
//   6. end-of-frame routines (captures read the finished frame here)
//   7. deferred destruction, present, and pacing to the target frame rate
// Headless runs use a fixed step of 1/targetFrameRate so every run is the same.
#pragma once

#include <functional>

namespace engine {

enum class Clock { Fixed, RealTime };

class FrameLoop {
public:
    explicit FrameLoop(Clock clock) : clock_(clock) {}

    // Called after the update phase to draw the frame; nullptr draws nothing.
    std::function<void()> onRender;
    // Called after end-of-frame routines, to show the frame.
    std::function<void()> onPresent;
    // Called at the start of each frame to pump platform events.
    std::function<void()> onEvents;

    void RunFrame();

private:
    Clock clock_;
    double lastFrameSeconds_ = -1.0;
};

}  // namespace engine
