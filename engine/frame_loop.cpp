#include "engine/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>

#include "engine/core/main_thread.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_queue.h"
#include "engine/platform/platform.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Everything but pointers, which go to FrameLoop::DeliverPointer.
struct Deliver {
    void operator()(PointerEvent&) const {}
    void operator()(KeyEvent& event) const {
        if (event.phase == KeyPhase::Up) Input::ReleaseKey(event.key);
    }
    void operator()(TextEvent&) const {}  // read from the frame's events by who needs it
    void operator()(WindowEvent& event) const {
        if (event.kind == WindowEventKind::CloseRequested) InputQueue::Get().MarkCloseRequested();
    }
    void operator()(FocusEvent& event) const {
        if (Platform::HasCurrent()) Platform::Current().OnFocusChanged(event.focused);
    }
};

}  // namespace

int FrameLoop::AddPhaseHook(FramePhase phase, PhaseHook hook) {
    const int id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(hook)});
    return id;
}

void FrameLoop::RemovePhaseHook(int id) {
    std::erase_if(hooks_, [id](const Hook& hook) { return hook.id == id; });
}

void FrameLoop::RunHooks(FramePhase phase) {
    // A hook may add or remove hooks: run the ones there were when the phase ended.
    std::vector<PhaseHook> due;
    for (const Hook& hook : hooks_)
        if (hook.phase == phase) due.push_back(hook.run);
    for (auto& run : due) run();
}

void FrameLoop::DispatchInput() {
    for (InputEvent& event : InputQueue::Get().TakePending()) {
        if (auto* pointer = std::get_if<PointerEvent>(&event))
            DeliverPointer(*pointer);
        else
            std::visit(Deliver{}, event);
    }
}

// NOTE: the UI follows one pointer at a time, the one whose press it took:
// a second finger, or the right button's release, must not move or end that
// press. Pointers it did not take are left to gestures (consumedByUi false).
void FrameLoop::DeliverPointer(PointerEvent& event) {
    auto& ui = ui::UiSystem::Get();
    const UiPointer pointer{event.source, event.pointerId};
    // A press the UI dropped (its objects were cleared) frees the pointer.
    if (uiPointer_ && !ui.isPointerCaptured()) uiPointer_.reset();
    switch (event.phase) {
        case PointerPhase::Down:
            if (!event.IsPrimary() || uiPointer_) return;
            event.consumedByUi = ui.PointerDown(event.position);
            if (event.consumedByUi) uiPointer_ = pointer;
            break;
        case PointerPhase::Move:
            if (uiPointer_ != pointer) return;
            event.consumedByUi = true;
            ui.PointerMove(event.position);
            break;
        case PointerPhase::Up:
            if (!event.IsPrimary() || uiPointer_ != pointer) return;
            event.consumedByUi = true;
            uiPointer_.reset();
            ui.PointerUp(event.position);
            break;
    }
}

void FrameLoop::LayoutUi() {
    if (renderer_) {
        const Window& window = renderer_->window();
        ui::UiSystem::Get().Layout(float(window.drawableWidth()), float(window.drawableHeight()));
    } else if (uiSize_.x > 0 && uiSize_.y > 0) {
        ui::UiSystem::Get().Layout(float(uiSize_.x), float(uiSize_.y));
    }
}

void FrameLoop::Render() {
    LayoutUi();
    if (!renderer_) return;
    // What the frame shows, described here; every GL call is the renderer's Submit.
    frame_.Clear();
    const glm::ivec2 windowSize = renderer_->WindowSize();
    for (Camera* camera : Camera::AllEnabled()) {
        CameraDraw draw;
        draw.target = camera->target.get();
        const glm::ivec2 size =
            draw.target ? glm::ivec2{draw.target->width(), draw.target->height()} : windowSize;
        draw.view = camera->View(size.x, size.y);
        draw.clearColor = camera->clearColor;
        frame_.cameras.push_back(draw);
    }
    ui::UiSystem::Get().BuildDrawList(frame_.overlay);
    renderer_->Submit(frame_);
}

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
    if (poll_) poll_(InputQueue::Get());
    DispatchInput();
    RunHooks(FramePhase::Input);

    auto& world = World::Get();
    world.UpdateComponents();
    RunHooks(FramePhase::Update);

    RoutineScheduler::Get().Run(RoutinePhase::Update);
    SceneManager::Update();
    RunHooks(FramePhase::Routines);

    RunHooks(FramePhase::Animation);

    world.LateUpdateComponents();
    RunHooks(FramePhase::LateUpdate);

    Render();
    RunHooks(FramePhase::Render);

    if (renderer_) renderer_->ServeCaptures();
    RoutineScheduler::Get().Run(RoutinePhase::EndOfFrame);
    RunHooks(FramePhase::EndOfFrame);

    world.FlushDestroyed();
    Input::EndFrame();
    if (renderer_) renderer_->Present();
    RunHooks(FramePhase::Present);

    if (clock_ == Clock::RealTime) {
        double spent = NowSeconds() - now;
        if (spent < step) std::this_thread::sleep_for(std::chrono::duration<double>(step - spent));
    }
}

}  // namespace engine
