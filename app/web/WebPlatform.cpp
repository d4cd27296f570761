// Web backend of the platform layer: the page's canvas is the window, a WebGL context with
// emscripten's GL emulation (and our GlLayer) is the GL context, the page's HTML form is the
// start-up dialog and its in-page boxes are the message boxes. Key and full-screen events the
// page queues become window messages, one per take. Waiting (the dialog, a box, the swap)
// suspends the program through ASYNCIFY, so the shell logic runs unchanged. The frame pace
// and the clock are the viewer's unless a test run replaced them (WebTestHooks.cpp).
//
// The window and device-context records, the message queue and the screen-saver question are
// the shared emulation's (app/emulation).
//
// The browser may take the WebGL context away (a GPU reset, a driver update, too many contexts)
// and give it back later, empty. The page tells; before each pass the backend stops the drawing
// while it is lost and, once it is back, renews what emscripten's GL emulation made on it and
// has the shell set it up again (restoreGLState). The clock, the show and the sound go on.
//
// [SECTION] Bridge to the page
// [SECTION] Display mode, contexts
// [SECTION] Start-up dialog
// [SECTION] Clock
// [SECTION] Player (app/PlayerMessages.h)
// [SECTION] The emulation's native side
#include "base/Platform.h"

#include <emscripten/emscripten.h>

#include <map>
#include <string>

#include "app/Loop.h"
#include "app/PlayerMessages.h"
#include "app/Shell.h"
#include "app/emulation/Emulation.h"
#include "app/web/WebBackend.h"
#include "music/FileArrival.h"

// [SECTION] Bridge to the page (library_vesperine.js)

extern "C" {
int vesperine_dialog_open();
int vesperine_dialog_wait();
int vesperine_arrival(int index, char* path, int size, double* total, double* arrived, int* failed);
}

namespace {
void followArrivals();
}

extern "C" {
void vesperine_dialog_close();
void vesperine_dialog_set_checked(int id, int checked);
int vesperine_dialog_is_checked(int id);
int vesperine_message_box(const char* text, const char* caption, unsigned flags);
int vesperine_request_fullscreen();
void vesperine_exit_fullscreen();
void vesperine_show_canvas(int width, int height, int popup);
void vesperine_hide_canvas();
void vesperine_show_cursor(int show);
int vesperine_screen_width();
int vesperine_screen_height();
int vesperine_create_gl_context(int depthBits);
int vesperine_take_event(int32_t* out);
void vesperine_next_frame();
double vesperine_frame_time_microseconds();
void vesperine_frame_presented(int count);
void vesperine_player_status(double step, int paused, int looping);
void vesperine_keep_screen_on();
int vesperine_gl_context_lost();
int vesperine_gl_context_restores();
void vesperine_renew_gl_emulation();
void vesperine_audio_support();  // brings in what SDL's Web Audio output needs from the runtime
}

namespace {

using namespace platform;
using emulation::DeviceContext;
using emulation::Window;

// The viewer's frame pace: the browser composites each frame while the program waits for the
// display's next refresh; the clock reads the time of the display frame being made.
class DisplayPace final : public FramePace {
public:
    void presented(int64_t, int, int) override { vesperine_next_frame(); }
    int64_t counter() override { return static_cast<int64_t>(vesperine_frame_time_microseconds()); }
    int64_t frequency() override { return 1000000; }
    void wait(int64_t) override { vesperine_next_frame(); }
};

DisplayPace displayPace;

struct State {
    Window* window = nullptr;  // the page has one canvas, so one window at a time
    bool glContext = false;  // the WebGL context exists (it lives as long as the page)
    bool current = false;
    bool fullscreen = false;  // changeDisplayMode succeeded and has not been restored

    bool dialogOpen = false;
    bool dialogEnded = false;
    intptr_t dialogResult = 0;

    int64_t presented = 0;  // frames presented so far
    FramePace* pace = &displayPace;

    bool glLost = false;  // the page's WebGL context is lost: nothing is drawn
    int glRestores = 0;   // the page's restored contexts that have been set up again
};

State& state() {
    static State s;
    return s;
}

// The handle of the page's one GL context.
char glTag;

bool popup(const Window& w) { return w.style == WindowStyle::Popup; }

// Follows the page's WebGL context: lost, the show's steps are only run; given back, the
// emulation's objects are made anew and the context gets start-up's GL state and the show's
// textures again. The page counts the contexts it was given back, so one lost and given back
// between two looks is set up all the same.
void followGLContext() {
    State& s = state();
    if (!s.glContext) return;
    if (vesperine_gl_context_lost()) {
        if (!s.glLost) setGLContextLost(true);
        s.glLost = true;
        return;
    }
    const int restores = vesperine_gl_context_restores();
    if (restores == s.glRestores) return;
    s.glRestores = restores;
    vesperine_renew_gl_emulation();
    vglLayerStart();
    restoreGLState();
    s.glLost = false;
    setGLContextLost(false);
}

}  // namespace

void webBackendStart() { vesperine_audio_support(); }

void setFramePace(FramePace& pace) { state().pace = &pace; }

namespace platform {

// [SECTION] Display mode, contexts

// A page cannot change the display's mode: full screen is the page made full screen by the
// browser, the canvas drawn at the chosen size and scaled to fit the screen at its shape.
// Refused full screen fails as an unsupported mode does.
bool changeDisplayMode(int width, int height, int) {
    if (width <= 0 || height <= 0) return false;
    if (!vesperine_request_fullscreen()) return false;
    state().fullscreen = true;
    return true;
}

void restoreDisplayMode() {
    State& s = state();
    if (s.fullscreen) vesperine_exit_fullscreen();
    s.fullscreen = false;
}

void showCursor(bool show) { vesperine_show_cursor(show ? 1 : 0); }

void screenSize(int* width, int* height) {
    *width = vesperine_screen_width();
    *height = vesperine_screen_height();
}

// The canvas has no frame: its outer size is its client size.
Rect adjustWindowRect(Rect client, WindowStyle) { return client; }

Handle createGLContext(Handle deviceContext) {
    State& s = state();
    const DeviceContext* dc = emulation::liveDeviceContext(deviceContext);
    if (!dc || dc->format == 0 || s.glContext) return nullptr;
    // The canvas takes its size before the context exists, so the drawing buffer has it.
    if (s.window) vesperine_show_canvas(s.window->clientWidth, s.window->clientHeight, popup(*s.window) ? 1 : 0);
    if (!vesperine_create_gl_context(16)) return nullptr;
    s.glContext = true;
    vglLayerStart();
    return &glTag;
}

bool makeCurrent(Handle deviceContext, Handle glContext) {
    State& s = state();
    if (!deviceContext && !glContext) {
        s.current = false;
        return true;
    }
    if (!emulation::liveDeviceContext(deviceContext) || glContext != &glTag || !s.glContext) return false;
    s.current = true;  // the page's only context is current from its creation on
    return true;
}

bool deleteGLContext(Handle glContext) {
    State& s = state();
    if (glContext != &glTag || !s.glContext) return false;
    s.glContext = false;  // the browser frees the WebGL context with the page
    return true;
}

bool swapBuffers(Handle deviceContext) {
    State& s = state();
    if (!emulation::liveDeviceContext(deviceContext) || !s.window) return false;
    vglDrawPending();  // the frame ends: the GL layer's joined block is drawn
    const int64_t frame = s.presented++;
    vesperine_frame_presented(static_cast<int>(s.presented));
    s.pace->presented(frame, s.window->clientWidth, s.window->clientHeight);
    return true;
}

// The browser presents a canvas at the display's pace; a page has no say in it.
bool setSwapInterval(int) { return false; }

// [SECTION] Start-up dialog

intptr_t dialogBox(int, DialogProc proc) {
    State& s = state();
    if (!proc || s.dialogOpen || !vesperine_dialog_open()) return -1;
    s.dialogOpen = true;
    s.dialogEnded = false;
    s.dialogResult = 0;
    static char dialogTag;
    proc(&dialogTag, WM_INITDIALOG, 0, 0);
    while (!s.dialogEnded) {
        const int command = vesperine_dialog_wait();
        proc(&dialogTag, WM_COMMAND, static_cast<uintptr_t>(command), 0);
    }
    s.dialogOpen = false;
    followArrivals();
    return s.dialogResult;
}

void checkRadioButton(Handle, int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) vesperine_dialog_set_checked(id, id == checkId ? 1 : 0);
}

bool isDlgButtonChecked(Handle, int id) { return vesperine_dialog_is_checked(id) != 0; }

void endDialog(Handle, intptr_t result) {
    State& s = state();
    s.dialogEnded = true;
    s.dialogResult = result;
    vesperine_dialog_close();
}

// [SECTION] Clock

void frameLoopRunning(bool) {}  // its waits need nothing held

int64_t performanceCounter() { return state().pace->counter(); }
int64_t performanceFrequency() { return state().pace->frequency(); }

void waitUntil(int64_t counter) {
    if (performanceCounter() < counter) state().pace->wait(counter);
}

}  // namespace platform

// [SECTION] Player (app/PlayerMessages.h)

void playerStatus(int64_t step, bool paused, bool looping) {
    vesperine_player_status(static_cast<double>(step), paused ? 1 : 0, looping ? 1 : 0);
}

// [SECTION] The emulation's native side: the one canvas, the page's events and wake lock

namespace emulation::native {

bool recordsCalls() { return false; }

bool openWindow(Window& w, const char*) {
    State& s = state();
    if (s.window || w.clientWidth <= 0 || w.clientHeight <= 0) return false;
    s.window = &w;
    return true;
}

void closeWindow(Window&) {
    vesperine_hide_canvas();
    state().window = nullptr;
}

void showWindow(Window& w) {
    vesperine_show_canvas(w.clientWidth, w.clientHeight, popup(w) ? 1 : 0);
    // The window procedure is asked once the canvas is shown.
    askPowerRequests(w);
}

void raiseWindow(Window&) {}
void focusWindow(Window&) {}
bool applyPixelFormat(DeviceContext&, const PixelFormatRequest&) { return true; }

// Moves the page's queued events into the message queue; first looks at the GL context, so that
// no step of the pass that follows draws on a lost one.
void pumpEvents() {
    followGLContext();
    followArrivals();
    if (!messageQueue().empty()) return;
    State& s = state();
    int32_t e[3];
    while (vesperine_take_event(e)) {
        if (!s.window) continue;  // no window yet: the key or request has nobody to go to
        messageQueue().post(Message{s.window, static_cast<uint32_t>(e[0]),
                                    static_cast<uintptr_t>(static_cast<uint32_t>(e[1])), static_cast<intptr_t>(e[2])});
    }
}

// The page's events come in its own tasks: the program sleeps until the next animation frame,
// which a hidden page does not get until it is shown again.
void waitEvents() { vesperine_next_frame(); }

// Nothing in a page has a default action to allow; a refused request holds a screen wake lock
// while the page is shown.
void allowScreenSaver(Window*) {}
void refuseScreenSaver(Window*) { vesperine_keep_screen_on(); }

int showMessageBox(Handle, const char* text, const char* caption, uint32_t flags) {
    return vesperine_message_box(text, caption, flags);
}

}  // namespace emulation::native

// [SECTION] Files that arrive while the show plays

namespace {

// What the page says of the files it streams, told to the sound layer (music/FileArrival.h):
// after the dialog (before the soundtrack is opened) and on every pass.
void followArrivals() {
    static std::map<std::string, bool> known;  // path -> said to have failed
    char path[256];
    double total = 0, arrived = 0;
    int failed = 0;
    for (int i = 0; vesperine_arrival(i, path, sizeof path, &total, &arrived, &failed); ++i) {
        const auto found = known.find(path);
        if (found == known.end()) {
            fileArriving(path, static_cast<int64_t>(total));
            known[path] = false;
        }
        fileArrived(path, static_cast<int64_t>(arrived));
        if (failed && !known[path]) {
            fileFailed(path);
            known[path] = true;
        }
    }
}

}  // namespace
