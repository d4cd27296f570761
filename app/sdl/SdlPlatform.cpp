// SDL2 backend of the platform layer, over the shared emulation (app/emulation): SDL windows,
// display mode, GL context, SDL events turned into the window messages the shell handles (one
// per take), the screen saver, the clock and the cursor. The start-up dialog and the message
// boxes are GTK 3 (SdlDialog.cpp); audio output is SdlAudio.cpp.
#include "base/Platform.h"
#include "app/emulation/Emulation.h"
#include "app/sdl/SdlBackend.h"
#include "app/sdl/SdlScreenSaver.h"
#include "app/PlayerMessages.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using emulation::DeviceContext;
using emulation::Window;

SDL_Window* sdlWindow(const Window* w) { return static_cast<SDL_Window*>(w->native); }
bool isPopup(const Window& w) { return w.style == platform::WindowStyle::Popup; }

struct State {
    bool videoReady = false;
    bool fullscreenMode = false;  // a full-screen mode is chosen (changeDisplayMode succeeded)
    SDL_DisplayMode mode{};
};

State& state() {
    static State s;
    return s;
}

// Video starts on the first call that needs the display, so registering the window class
// never fails for want of one and a missing display shows up where the mode or window is made.
bool videoReady() {
    State& s = state();
    if (s.videoReady) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");        // the window procedure decides
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");   // losing focus is not minimising
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "vesperine: no video: %s\n", SDL_GetError());
        return false;
    }
    s.videoReady = true;
    // A process that ends through exit() with its window still up (a music failure after the
    // window exists) gets its display mode back, as Windows gives it back to an ended process.
    std::atexit(sdlBackendShutdown);
    return true;
}

Window* windowOf(uint32_t sdlId) {
    for (Window* w : emulation::liveWindows())
        if (SDL_GetWindowID(sdlWindow(w)) == sdlId) return w;
    return nullptr;
}

Window* mainWindow() {
    const std::vector<Window*>& live = emulation::liveWindows();
    return live.empty() ? nullptr : live.front();
}

uintptr_t makeWord(uint32_t low, uint32_t high) { return (low & 0xffffu) | ((high & 0xffffu) << 16); }

// Windows virtual-key code of a key, 0 for keys without one.
uintptr_t virtualKey(const SDL_Keysym& key) {
    const SDL_Scancode sc = key.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 0x61 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    default: return 0;
    }
}

void push(Window* w, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
    emulation::messageQueue().post(platform::Message{w, message, wParam, lParam});
}

// One SDL event becomes the messages a Win32 window would receive for it.
void translateEvent(const SDL_Event& e) {
    using namespace platform;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A key pressed before the window's focus event was seen (while the show loads) comes
        // with no window; it still belongs to the demo window.
        Window* w = e.key.windowID ? windowOf(e.key.windowID) : mainWindow();
        const uintptr_t vk = virtualKey(e.key.keysym);
        if (!w || vk == 0) break;
        // With Alt held, and for F10 and Alt itself, Windows sends system key messages.
        const bool system = (e.key.keysym.mod & KMOD_ALT) || vk == 0x79 || vk == 0x12;
        const bool down = e.type == SDL_KEYDOWN;
        const intptr_t lParam = 1 | (static_cast<intptr_t>(e.key.keysym.scancode & 0xff) << 16) |
                                (e.key.repeat ? (1 << 30) : 0);
        push(w, down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP), vk, lParam);
        break;
    }
    case SDL_WINDOWEVENT: {
        Window* w = windowOf(e.window.windowID);
        if (!w) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            push(w, WM_SIZE, 0, static_cast<intptr_t>(makeWord(static_cast<uint32_t>(e.window.data1),
                                                               static_cast<uint32_t>(e.window.data2))));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            w->minimized = true;
            push(w, WM_ACTIVATE, makeWord(0, 1));
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (w->minimized) {
                w->minimized = false;
                push(w, WM_ACTIVATE, makeWord(1, 0));
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            push(w, WM_ACTIVATE, makeWord(1, w->minimized ? 1 : 0));
            emulation::askPowerRequests(*w);  // once per activation
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            push(w, WM_ACTIVATE, makeWord(0, w->minimized ? 1 : 0));
            allowScreenSaver(sdlWindow(w));  // only the foreground window is asked
            break;
        case SDL_WINDOWEVENT_CLOSE:
            push(w, WM_CLOSE);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_QUIT:  // the session or a signal asks the program to end
        if (Window* w = mainWindow()) push(w, WM_CLOSE);
        break;
    default:
        break;
    }
}

}  // namespace

// [SECTION] Backend-wide

void sdlBackendShutdown() {
    if (state().videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state().videoReady = false;
}

namespace platform {

// [SECTION] Display mode

bool changeDisplayMode(int width, int height, int) {
    State& s = state();
    if (!videoReady()) return false;
    // Only a mode of exactly this size will do; the colour depth is the display's own, since an
    // X screen keeps its depth for life.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    bool found = false;
    SDL_DisplayMode best{};
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w != width || m.h != height) continue;
        if (!found || m.refresh_rate == desktop.refresh_rate) best = m;
        found = true;
    }
    if (!found && desktop.w == width && desktop.h == height) {
        best = desktop;
        found = true;
    }
    if (!found) return false;
    s.mode = best;
    s.fullscreenMode = true;
    return true;
}

void restoreDisplayMode() {
    State& s = state();
    // Leaving full screen puts the desktop mode back.
    for (Window* w : emulation::liveWindows())
        if (isPopup(*w) && (SDL_GetWindowFlags(sdlWindow(w)) & SDL_WINDOW_FULLSCREEN))
            SDL_SetWindowFullscreen(sdlWindow(w), 0);
    s.fullscreenMode = false;
}

void showCursor(bool show) {
    if (!state().videoReady) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void screenSize(int* width, int* height) {
    State& s = state();
    *width = *height = 0;
    if (s.fullscreenMode) {
        *width = s.mode.w;
        *height = s.mode.h;
        return;
    }
    SDL_DisplayMode desktop;
    if (videoReady() && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        *width = desktop.w;
        *height = desktop.h;
    }
}

// [SECTION] Window

// The window manager draws the frame outside the client area, and its size is known only once
// the window is on screen, so the outer rectangle is the client rectangle here; showWindow
// moves the frame's corner to where it was asked for.
Rect adjustWindowRect(Rect client, WindowStyle) { return client; }

// [SECTION] Device context, pixel format, GL context

Handle createGLContext(Handle deviceContext) {
    DeviceContext* dc = emulation::liveDeviceContext(deviceContext);
    if (!dc || dc->format == 0) return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow(dc->window));
    if (!context) {
        std::fprintf(stderr, "vesperine: SDL_GL_CreateContext: %s\n", SDL_GetError());
        return nullptr;
    }
    // The context must be double-buffered with a depth buffer of at least the asked bits.
    int doubleBuffer = 0, depth = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    // Creating makes the new context current; as wglCreateContext, leave the current one alone.
    SDL_GL_MakeCurrent(previousWindow, previous);
    if (!doubleBuffer || depth < 16) {
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    return context;
}

bool makeCurrent(Handle deviceContext, Handle glContext) {
    if (!deviceContext && !glContext) return !state().videoReady || SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    DeviceContext* dc = emulation::liveDeviceContext(deviceContext);
    if (!dc || !glContext) return false;
    return SDL_GL_MakeCurrent(sdlWindow(dc->window), static_cast<SDL_GLContext>(glContext)) == 0;
}

bool deleteGLContext(Handle glContext) {
    if (!glContext) return false;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
    return true;
}

bool swapBuffers(Handle deviceContext) {
    DeviceContext* dc = emulation::liveDeviceContext(deviceContext);
    if (!dc) return false;
    SDL_GL_SwapWindow(sdlWindow(dc->window));
    return true;
}

bool setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

// [SECTION] Clock

int64_t performanceCounter() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }
int64_t performanceFrequency() { return static_cast<int64_t>(SDL_GetPerformanceFrequency()); }

void frameLoopRunning(bool) {}  // its waits need nothing held

void waitUntil(int64_t counter) {
    const int64_t left = counter - performanceCounter();
    const int64_t frequency = performanceFrequency();
    if (left <= 0 || frequency <= 0) return;
    // Whole seconds and the rest apart, so the product cannot overflow.
    const int64_t nanoseconds = left / frequency * 1000000000 + left % frequency * 1000000000 / frequency;
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

}  // namespace platform

// [SECTION] Player (app/PlayerMessages.h)

void playerStatus(int64_t, bool, bool) {}  // no control bar to show it

// [SECTION] The emulation's native side: SDL windows, GL attributes, events, the screen saver

namespace emulation::native {

bool recordsCalls() { return false; }

bool openWindow(Window& w, const char* title) {
    const State& s = state();
    const int outerWidth = w.outer.right - w.outer.left, outerHeight = w.outer.bottom - w.outer.top;
    if (outerWidth <= 0 || outerHeight <= 0 || !videoReady()) return false;
    const bool popup = isPopup(w);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (popup) flags |= s.fullscreenMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl = SDL_CreateWindow(title, w.outer.left, w.outer.top, outerWidth, outerHeight, flags);
    if (!sdl) {
        std::fprintf(stderr, "vesperine: SDL_CreateWindow: %s\n", SDL_GetError());
        return false;
    }
    if (popup && s.fullscreenMode && SDL_SetWindowDisplayMode(sdl, &s.mode) != 0) {
        SDL_DestroyWindow(sdl);
        return false;
    }
    w.native = sdl;
    return true;
}

void closeWindow(Window& w) {
    SDL_DestroyWindow(sdlWindow(&w));
    w.native = nullptr;
}

void showWindow(Window& w) {
    SDL_ShowWindow(sdlWindow(&w));
    if (!isPopup(w)) {
        // Put the frame's top-left corner where it was asked for, as a Win32 window's outer
        // rectangle is placed: the client area then lies off centre by the frame.
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(sdlWindow(&w), &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0))
            SDL_SetWindowPosition(sdlWindow(&w), w.outer.left + left, w.outer.top + top);
    }
}

void raiseWindow(Window& w) { SDL_RaiseWindow(sdlWindow(&w)); }
void focusWindow(Window& w) { SDL_SetWindowInputFocus(sdlWindow(&w)); }

bool applyPixelFormat(DeviceContext&, const platform::PixelFormatRequest& request) {
    // Minimums for the context: 5-6-5 colour for 16 bits and up, 8-8-8 for 24 and 32.
    const int channel = request.colorBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, request.colorBits >= 24 ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return true;
}

void pumpEvents() {
    SDL_Event e;
    while (messageQueue().empty() && state().videoReady && SDL_PollEvent(&e)) translateEvent(e);
}

void waitEvents() {
    SDL_Event e;
    if (state().videoReady && SDL_WaitEvent(&e)) translateEvent(e);
}

void allowScreenSaver(Window* w) {
    if (state().videoReady) ::allowScreenSaver(w ? sdlWindow(w) : nullptr);
}

void refuseScreenSaver(Window*) { SDL_DisableScreenSaver(); }

}  // namespace emulation::native
