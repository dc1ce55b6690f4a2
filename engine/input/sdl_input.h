// SdlInput: the desktop and mobile input backend. Turns the SDL events of one
// window into input events on the InputQueue: mouse and fingers as pointers
// in drawable pixels, the keys the engine names, typed text, resize and close
// requests, and focus changes. Dispatching them is the frame loop's work.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace engine {

class InputQueue;

class SdlInput {
public:
    explicit SdlInput(SDL_Window* window) : window_(window) {}

    // Drains SDL's event queue into `queue`.
    void Poll(InputQueue& queue);
    // One SDL event; events of no interest are dropped.
    void Translate(const SDL_Event& event, InputQueue& queue) const;

private:
    SDL_Window* window_ = nullptr;
};

}  // namespace engine
