#include "engine/frame_loop.h"

#include <chrono>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace engine {
namespace {
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void FrameLoop::RunFrame() {
    const int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : 30;
    const double step = 1.0 / fps;
    double now = NowSeconds();
    if (clock_ == Clock::Fixed) {
        Time::Advance(static_cast<float>(step));
    } else {
        double elapsed = lastFrameSeconds_ < 0 ? step : now - lastFrameSeconds_;
        // A long stall (a dialog, a debugger) must not fling animations.
        Time::Advance(static_cast<float>(elapsed > 0.25 ? 0.25 : elapsed));
    }
    lastFrameSeconds_ = now;

    MainThread::Drain();
    if (onEvents) onEvents();
    auto& world = World::Get();
    world.UpdateComponents();
    RoutineScheduler::Get().Run(RoutinePhase::Update);
    SceneManager::Update();
    if (onRender) onRender();
    RoutineScheduler::Get().Run(RoutinePhase::EndOfFrame);
    world.FlushDestroyed();
    Input::EndFrame();
    if (onPresent) onPresent();

    if (clock_ == Clock::RealTime) {
        double spent = NowSeconds() - now;
        if (spent < step) std::this_thread::sleep_for(std::chrono::duration<double>(step - spent));
    }
}

}  // namespace engine
