// Time: the frame clock. The frame loop advances it once per frame; headless
// runs use a fixed step so every run is the same.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    // Seconds of the last frame, scaled by timeScale.
    static float deltaTime() { return unscaledDeltaTime_ * timeScale_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static double time() { return time_; }
    static std::int64_t frameCount() { return frameCount_; }

    static float timeScale() { return timeScale_; }
    static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    static int targetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Called by the frame loop at the start of each frame.
    static void Advance(float unscaledSeconds) {
        unscaledDeltaTime_ = unscaledSeconds;
        time_ += static_cast<double>(unscaledSeconds) * timeScale_;
        ++frameCount_;
    }
    static void Reset() {
        unscaledDeltaTime_ = 0;
        time_ = 0;
        frameCount_ = 0;
        timeScale_ = 1;
        targetFrameRate_ = 30;
    }

private:
    static inline float unscaledDeltaTime_ = 0.0f;
    static inline double time_ = 0.0;
    static inline std::int64_t frameCount_ = 0;
    static inline float timeScale_ = 1.0f;
    static inline int targetFrameRate_ = 30;
};

}  // namespace engine
