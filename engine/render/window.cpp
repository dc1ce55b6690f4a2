/*
 * Opens an SDL window with an OpenGL context and falls back step by step when the machine offers
 * less than was asked. Create picks the video driver, then tries a list of context kinds, best
 * first, and keeps the first that works. It then makes the context current and calls
 * Texture::OnNewContext, so textures from an earlier window know that their GL names are dead. The
 * remaining methods pass straight to SDL and need the window that Create made.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cstdlib>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/texture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORNIKA_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNIKA_LEAK_CHECKS 1
#endif
#endif
#ifdef VORNIKA_LEAK_CHECKS
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <string_view>
#endif

namespace engine {
namespace {

// Sanitizer builds only. The GL driver unloads its DRI module before the
// process ends, and LeakSanitizer's end-of-process check could then no longer
// tell the driver's leftovers (suppressed by module in
// cmake/lsan_suppressions.txt) from ours. Once a context exists, the loaded
// DRI modules are marked never to unload, so the check still sees their names.
void KeepTheDriverLoadedForLeakChecks() {
#ifdef VORNIKA_LEAK_CHECKS
    std::vector<std::string> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) -> int {
            // The main program is listed with an empty name, which matches neither search.
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string_view::npos ||
                name.find("libgallium") != std::string_view::npos)
                static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            return 0;
        },
        &modules);
    // RTLD_NOLOAD takes hold only of a module that is already loaded, and RTLD_NODELETE pins it.
    // The handle can be dropped, since the module stays mapped without it.
    for (const std::string& module : modules) dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// A variable that is set but empty counts as no display.
bool DisplayReachable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool InitVideo(bool offscreen) {
    if (offscreen) {
        // The hint alone is read too late by some SDL builds; the variable is
        // what SDL_VideoInit consults first.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

enum class Profile { Core33, Gles30 };

// Sets what the next SDL_CreateWindow and SDL_GL_CreateContext will ask for. The attributes are
// global in SDL, so they are reset first; otherwise values from a failed attempt would leak into
// the next one.
void SetContextAttributes(Profile profile, int samples) {
    SDL_GL_ResetAttributes();
    if (profile == Profile::Core33) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Create(const WindowSettings& settings) {
    // Without a display the offscreen driver is taken at once. If a display is named but its
    // driver does not start, the block below tries offscreen as a second chance, and the window
    // counts as headless from then on.
    bool offscreen = settings.headless || !DisplayReachable();
    if (!InitVideo(offscreen)) {
        if (offscreen) return Error{fmt::format("SDL video init failed: {}", SDL_GetError())};
        Log::Warning(fmt::format("SDL video init failed ({}); rendering offscreen", SDL_GetError()));
        offscreen = true;
        if (!InitVideo(true))
            return Error{fmt::format("SDL offscreen video init failed: {}", SDL_GetError())};
    }

    std::unique_ptr<Window> window(new Window());
    window->headless_ = offscreen;

    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    std::string lastError;
    struct Attempt {
        Profile profile;
        int samples;
    };
    // A setting of 1 or less means no multisampling and is stored as 0, so the same attempt is not
    // listed twice.
    const int samples = settings.samples > 1 ? settings.samples : 0;
    std::vector<Attempt> attempts;
    // With 4 samples the order is core with 4, core with 0, then GLES with 0. GlesOnly leaves just
    // the last.
    if (settings.api == GlApi::DesktopFirst) {
        if (samples) attempts.push_back({Profile::Core33, samples});
        attempts.push_back({Profile::Core33, 0});
    }
    attempts.push_back({Profile::Gles30, 0});
    // Each attempt makes a new window, because the pixel format, samples included, is fixed when
    // the window is created. A window whose context fails is destroyed before the next try.
    for (const Attempt& attempt : attempts) {
        const Profile profile = attempt.profile;
        SetContextAttributes(profile, attempt.samples);
        SDL_Window* sdlWindow =
            SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             settings.width, settings.height, flags);
        if (!sdlWindow) {
            lastError = SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
        if (!context) {
            lastError = SDL_GetError();
            SDL_DestroyWindow(sdlWindow);
            continue;
        }
        window->window_ = sdlWindow;
        window->context_ = context;
        window->gles_ = profile == Profile::Gles30;
        break;
    }
    // window_ and context_ are set together, so a null window_ means that no attempt succeeded.
    if (!window->window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Error{fmt::format("no OpenGL 3.3 or GLES 3.0 context: {}", lastError)};
    }

    KeepTheDriverLoadedForLeakChecks();
    SDL_GL_MakeCurrent(window->window_, window->context_);
    // Must follow SDL_GL_MakeCurrent: from here on, textures upload again into the context that is
    // now current.
    Texture::OnNewContext();
    GLint buffers = 0, got = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &got);
    // Records what the driver gave, which can differ from what was asked for.
    window->samples_ = buffers > 0 && got > 1 ? got : 0;
    if (samples && !window->samples_)
        Log::Info(fmt::format("the window is not multisampled ({} samples asked)", samples));
    // An interval of 0 lets Present return without waiting for a display.
    SDL_GL_SetSwapInterval(settings.vsync && !offscreen ? 1 : 0);
    Log::Info(fmt::format("GL context: {} ({}){}, {}x multisampled",
                          reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                          offscreen ? ", offscreen" : "", window->samples_));
    return window;
}

Window::~Window() {
    // The context goes before the window it was made for.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    // NOTE: the video subsystem stays up for the next window: shutting it down
    // unloads the GL driver, and a later window in the same process (tests,
    // a re-created window) would load it all again.
}

// On a display with a scale of 2, a window 540 points wide answers 1080 here and 540 from width().
// Use this one for GL viewports.
int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
