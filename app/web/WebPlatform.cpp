// Web backend of the platform layer: the page's canvas is the window, a WebGL context with
// emscripten's GL emulation (and our GlLayer) is the GL context, the page's HTML form is the
// start-up dialog and its in-page boxes are the message boxes. Key and full-screen events the
// page queues become window messages, one per take. Waiting (the dialog, a box, the swap)
// suspends the program through ASYNCIFY, so the shell logic runs unchanged.
//
// [SECTION] Bridge to the page
// [SECTION] Module and window class
// [SECTION] Display mode, window, contexts
// [SECTION] Messages and boxes
// [SECTION] Start-up dialog
// [SECTION] Clock and test hooks
#include "app/Platform.h"

#include "app/Loop.h"
#include "app/MessageQueue.h"
#include "app/web/WebBackend.h"
#include "tools/capture/Trace.h"

#include <GL/gl.h>

#include <cstdio>
#include <map>
#include <string>

// [SECTION] Bridge to the page (library_vesperine.js)

extern "C" {
int vesperine_dialog_open();
int vesperine_dialog_wait();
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
void vesperine_next_frame(int stepped);
double vesperine_now_microseconds();
int vesperine_test_param(const char* name);
void vesperine_test_trace(const char* line);
int vesperine_test_wants_frame(int frame);
void vesperine_test_store_frame(int frame, const uint8_t* pixels, int width, int height);
void vesperine_frame_presented(int count);
void vesperine_keep_screen_on();
void vesperine_audio_support();  // brings in what SDL's Web Audio output needs from the runtime
}

namespace {

using namespace platform;

struct Window {
    WindowProc proc = nullptr;
    int width = 0, height = 0;
    bool popup = false;
};

struct State {
    std::map<std::string, WindowProc> classes;
    Window* window = nullptr;  // the page has one canvas, so one window at a time
    bool deviceContext = false;
    int pixelFormat = 0;
    bool glContext = false;  // the WebGL context exists (it lives as long as the page)
    bool current = false;
    bool fullscreen = false;  // changeDisplayMode succeeded and has not been restored
    MessageQueue queue;
    bool defaultHandled = false;  // defWindowProc ran during the current dispatch

    bool dialogOpen = false;
    bool dialogEnded = false;
    intptr_t dialogResult = 0;

    // Test runs: demoTime steps by 1/60 s per presented frame (like the capture tool's clock),
    // and the state after each frame is traced.
    bool stepped = false;
    int64_t presented = 0;
    int64_t traced = 0;
};

State& state() {
    static State s;
    return s;
}

// A stepped test run draws in full only the frames the test keeps; the others are only run,
// which is far cheaper and leaves the show's state exactly as a full draw would.
void scissorFrame(int64_t frame) {
    State& s = state();
    if (!s.stepped || !s.window) return;
    drawFramesInFull(vesperine_test_wants_frame(static_cast<int>(frame)) != 0);
}

// The handles the shell holds: the one window, its device context, its GL context.
char windowTag, dcTag, glTag;

Window* liveWindow(Handle handle) { return handle == &windowTag ? state().window : nullptr; }

// Moves the page's queued events into the message queue.
void pumpPageEvents() {
    State& s = state();
    int32_t e[3];
    while (vesperine_take_event(e)) {
        if (!s.window) continue;  // no window yet: the key or request has nobody to go to
        s.queue.post(Message{&windowTag, static_cast<uint32_t>(e[0]), static_cast<uintptr_t>(static_cast<uint32_t>(e[1])),
                             static_cast<intptr_t>(e[2])});
    }
}

}  // namespace

void webBackendStart() {
    State& s = state();
    s.stepped = vesperine_test_param("test-step") != 0;
    vesperine_audio_support();
}

namespace platform {

// [SECTION] Module and window class

Handle moduleHandle() {
    static char module;
    return &module;
}

bool registerWindowClass(const char* className, WindowProc proc) {
    State& s = state();
    if (!className || !proc || s.classes.count(className)) return false;
    s.classes[className] = proc;
    return true;
}

bool unregisterWindowClass(const char* className) {
    State& s = state();
    if (s.window) return false;
    return s.classes.erase(className) != 0;
}

// [SECTION] Display mode, window, contexts

// A page cannot change the display's mode: full screen is the canvas made full screen by the
// browser, drawn at the chosen size and scaled to the screen. Refused full screen fails as an
// unsupported mode does.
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

Handle createWindow(const char* className, const char*, WindowStyle style, int, int, int outerWidth,
                    int outerHeight) {
    State& s = state();
    auto found = s.classes.find(className);
    if (found == s.classes.end() || s.window || outerWidth <= 0 || outerHeight <= 0) return nullptr;
    Window* w = new Window;
    w->proc = found->second;
    w->width = outerWidth;
    w->height = outerHeight;
    w->popup = style == WindowStyle::Popup;
    s.window = w;
    return &windowTag;
}

bool destroyWindow(Handle window) {
    State& s = state();
    Window* w = liveWindow(window);
    if (!w) return false;
    s.queue.dropWindow(window);
    vesperine_hide_canvas();
    delete w;
    s.window = nullptr;
    return true;
}

void showWindow(Handle window) {
    Window* w = liveWindow(window);
    if (!w) return;
    vesperine_show_canvas(w->width, w->height, w->popup ? 1 : 0);
    // As Windows asks the foreground window before the screen saver starts or the monitor
    // powers down, the window procedure is asked once the canvas is shown.
    State& s = state();
    s.queue.post(Message{window, WM_SYSCOMMAND, SC_SCREENSAVE, 0});
    s.queue.post(Message{window, WM_SYSCOMMAND, SC_MONITORPOWER, 2});
}

void setForegroundWindow(Handle) {}
void setFocus(Handle) {}

Handle getDC(Handle window) {
    State& s = state();
    if (!liveWindow(window) || s.deviceContext) return nullptr;
    s.deviceContext = true;
    return &dcTag;
}

bool releaseDC(Handle, Handle deviceContext) {
    State& s = state();
    if (deviceContext != &dcTag || !s.deviceContext) return false;
    s.deviceContext = false;
    s.pixelFormat = 0;
    return true;
}

int choosePixelFormat(Handle deviceContext, const PixelFormatRequest& request) {
    if (deviceContext != &dcTag || !state().deviceContext) return 0;
    if (request.colorBits <= 0 || request.depthBits < 0) return 0;
    return 1;  // the canvas: RGB, 8 bits a channel, with a depth buffer of at least 16 bits
}

bool setPixelFormat(Handle deviceContext, int format, const PixelFormatRequest&) {
    State& s = state();
    if (deviceContext != &dcTag || !s.deviceContext || format != 1) return false;
    s.pixelFormat = format;
    return true;
}

Handle createGLContext(Handle deviceContext) {
    State& s = state();
    if (deviceContext != &dcTag || s.pixelFormat == 0 || s.glContext) return nullptr;
    // The canvas takes its size before the context exists, so the drawing buffer has it.
    if (s.window) vesperine_show_canvas(s.window->width, s.window->height, s.window->popup ? 1 : 0);
    if (!vesperine_create_gl_context(16)) return nullptr;
    s.glContext = true;
    vglLayerStart();
    scissorFrame(0);
    return &glTag;
}

bool makeCurrent(Handle deviceContext, Handle glContext) {
    State& s = state();
    if (!deviceContext && !glContext) {
        s.current = false;
        return true;
    }
    if (deviceContext != &dcTag || glContext != &glTag || !s.glContext) return false;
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
    if (deviceContext != &dcTag || !s.window) return false;
    if (s.stepped && vesperine_test_wants_frame(static_cast<int>(s.presented))) {
        const int w = s.window->width, h = s.window->height;
        std::string pixels(static_cast<size_t>(w) * h * 4, '\0');
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        vesperine_test_store_frame(static_cast<int>(s.presented), reinterpret_cast<const uint8_t*>(pixels.data()), w, h);
    }
    ++s.presented;
    vesperine_frame_presented(static_cast<int>(s.presented));
    scissorFrame(s.presented);
    vesperine_next_frame(s.stepped ? 1 : 0);  // the browser composites the frame meanwhile
    return true;
}

// [SECTION] Messages and boxes

bool peekMessage(Message* message) {
    State& s = state();
    if (s.queue.empty()) pumpPageEvents();
    return s.queue.take(message);
}

void translateMessage(const Message&) {}

Result dispatchMessage(const Message& message) {
    State& s = state();
    Window* w = liveWindow(message.window);
    if (!w) return 0;
    const bool powerRequest = message.message == WM_SYSCOMMAND &&
                              (message.wParam == SC_SCREENSAVE || message.wParam == SC_MONITORPOWER);
    s.defaultHandled = false;
    const Result result = w->proc(message.window, message.message, message.wParam, message.lParam);
    // A request the procedure kept from the default handling is refused: the page holds a
    // screen wake lock while it is shown.
    if (powerRequest && !s.defaultHandled) vesperine_keep_screen_on();
    return result;
}

// Nothing else in a page has a default action the window procedure could pass on to.
Result defWindowProc(Handle, uint32_t, uintptr_t, intptr_t) {
    state().defaultHandled = true;
    return 0;
}

void postQuitMessage(int exitCode) { state().queue.postQuit(exitCode); }

int messageBox(Handle, const char* text, const char* caption, uint32_t flags) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return vesperine_message_box(text ? text : "", caption ? caption : "", flags);
}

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

// [SECTION] Clock and test hooks

int64_t performanceCounter() {
    State& s = state();
    if (!s.stepped) return static_cast<int64_t>(vesperine_now_microseconds());
    // The state after each presented frame is traced before the clock moves on to the next.
    while (s.traced < s.presented) {
        vesperine_test_trace(formatTraceLine(readTraceRecord(s.traced)).c_str());
        ++s.traced;
    }
    return s.presented;
}

int64_t performanceFrequency() { return state().stepped ? 60 : 1000000; }

}  // namespace platform
