// The input queue: a scripted tap and the SDL backend's translation of a real
// mouse click take one path to the UI, and what runs after the UI sees which
// presses it took.
#include "engine/input/input_queue.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/input/sdl_input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace {

using namespace engine;

SDL_Event SdlLeftButton(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.which = 0;  // a real mouse, not SDL's copy of a touch
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// What the UI made of each pointer event of the last frame.
struct Delivered {
    PointerPhase phase;
    glm::vec2 position;
    bool consumedByUi;
    bool operator==(const Delivered&) const = default;
};

std::vector<Delivered> FramePointers() {
    std::vector<Delivered> delivered;
    for (const InputEvent& event : InputQueue::Get().frameEvents())
        if (auto* p = std::get_if<PointerEvent>(&event))
            delivered.push_back({p->phase, p->position, p->consumedByUi});
    return delivered;
}

// A 200 x 100 window whose right half is a button.
class InputQueueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        loop_.SetUiSize({200, 100});
        auto* root = GameObject::Create("Canvas");
        root->AddComponent<ui::Canvas>()->referenceResolution = {200, 100};
        root->AddComponent<ui::RectTransform>();
        auto* button = GameObject::Create("Button", root);
        auto* rect = button->AddComponent<ui::RectTransform>();
        rect->anchorMin = {0.5f, 0.0f};
        rect->anchorMax = {1.0f, 1.0f};
        rect->sizeDelta = {0, 0};
        button->AddComponent<ui::Image>();
        button->AddComponent<ui::Button>()->AddListener([this] { ++clicks_; });
        RunFrames(1);  // laid out
    }
    int clicks_ = 0;
};

}  // namespace

TEST_F(InputQueueTest, AScriptedTapAndARealMouseClickMakeTheSamePress) {
    SdlInput sdl(nullptr);  // no window: mouse points are pixels
    const std::function<void(glm::vec2)> scripted = [](glm::vec2 at) { InputQueue::Get().PushTap(at); };
    const std::function<void(glm::vec2)> mouse = [&sdl](glm::vec2 at) {
        sdl.Translate(SdlLeftButton(SDL_MOUSEBUTTONDOWN, int(at.x), int(at.y)), InputQueue::Get());
        sdl.Translate(SdlLeftButton(SDL_MOUSEBUTTONUP, int(at.x), int(at.y)), InputQueue::Get());
    };
    for (const auto* tap : {&scripted, &mouse}) {
        SCOPED_TRACE(tap == &scripted ? "scripted tap" : "SDL mouse click");
        clicks_ = 0;
        (*tap)({150, 50});  // on the button
        RunFrames(1);
        EXPECT_EQ(clicks_, 1);
        EXPECT_EQ(FramePointers(), (std::vector<Delivered>{{PointerPhase::Down, {150, 50}, true},
                                                           {PointerPhase::Up, {150, 50}, true}}));
        (*tap)({50, 50});  // on no control: left to what comes after the UI
        RunFrames(1);
        EXPECT_EQ(clicks_, 1);
        EXPECT_EQ(FramePointers(), (std::vector<Delivered>{{PointerPhase::Down, {50, 50}, false},
                                                           {PointerPhase::Up, {50, 50}, false}}));
    }

    // The UI follows the pointer that pressed: a second finger that comes and
    // goes elsewhere neither takes the press nor ends it.
    clicks_ = 0;
    auto& queue = InputQueue::Get();
    queue.Push(PointerEvent::Touch(PointerPhase::Down, {150, 50}, 1));
    queue.Push(PointerEvent::Touch(PointerPhase::Down, {160, 60}, 2));
    queue.Push(PointerEvent::Touch(PointerPhase::Up, {20, 60}, 2));
    RunFrames(1);
    EXPECT_EQ(clicks_, 0);
    EXPECT_EQ(FramePointers(), (std::vector<Delivered>{{PointerPhase::Down, {150, 50}, true},
                                                       {PointerPhase::Down, {160, 60}, false},
                                                       {PointerPhase::Up, {20, 60}, false}}));
    queue.Push(PointerEvent::Touch(PointerPhase::Up, {150, 50}, 1));
    RunFrames(1);
    EXPECT_EQ(clicks_, 1);
}
