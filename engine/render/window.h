// Window: the SDL2 window and its OpenGL context.
//
// On a desktop it opens a resizable, high-density-aware window with a GL 3.3
// core context (GLES 3.0 when core is refused). Headless, or when no display
// can be reached, it uses SDL's offscreen video driver, which renders through
// EGL (Mesa's software renderer on a machine without a GPU). Event polling is
// left to the frame loop; the window only answers its size and presents.
#pragma once

#include <memory>
#include <string>

#include "engine/core/result.h"

struct SDL_Window;

namespace engine {

// Which OpenGL the context speaks: desktop GL 3.3 core (GLES 3.0 when that
// is refused), or GLES 3.0 only, as phones do (tests run the phone's subset).
enum class GlApi { DesktopFirst, GlesOnly };

struct WindowSettings {
    int width = 540;  // portrait phone shape, in screen points
    int height = 960;
    std::string title = "Vornika";
    bool headless = false;
    bool vsync = true;  // ignored headless: nothing waits for a display there
    // Multisampling of the window's framebuffer (the engine's anti-aliasing
    // level; off-screen targets take theirs when made). Desktop GL only: GLES
    // cannot read a multisampled window back, so there the window is not
    // multisampled. A driver that refuses it gets a window without.
    int samples = 4;
    GlApi api = GlApi::DesktopFirst;
};

class Window {
public:
    static Result<std::unique_ptr<Window>> Create(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the default framebuffer in pixels (larger than the window size
    // on high-density displays).
    int drawableWidth() const;
    int drawableHeight() const;
    // Window size in screen points, the unit of mouse events.
    int width() const;
    int height() const;
    void SetSize(int width, int height);

    bool headless() const { return headless_; }
    // True when the context is OpenGL ES (shaders then need the ES #version).
    bool isGles() const { return gles_; }
    // Samples per pixel of the window's framebuffer (0: not multisampled).
    int samples() const { return samples_; }
    void Present();
    SDL_Window* sdl() const { return window_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool headless_ = false;
    bool gles_ = false;
    int samples_ = 0;
};

}  // namespace engine
