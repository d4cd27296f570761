// Headless backend of the platform layer: no display. Windows and the display are records,
// the GL context is OSMesa drawing into a buffer of the window's client size, messages come
// from a queue that tests feed, message boxes go to standard error and are recorded, and the
// start-up dialog follows a script. Everything succeeds unless a test asks a call to fail.
#include "app/headless/Headless.h"

#include "app/MessageQueue.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace {

struct Window {
    std::string className;
    platform::WindowProc proc = nullptr;
    platform::WindowStyle style = platform::WindowStyle::Overlapped;
    platform::Rect outer{0, 0, 0, 0};
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
};

struct DeviceContext {
    Window* window = nullptr;
    int format = 0;
};

struct GLContext {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> backBuffer;  // RGBA, the size of the client area when made current
    int width = 0, height = 0;
};

// The controls of dialog resource 101 that hold a state.
struct Dialog {
    std::map<int, bool> checked{{1010, false}, {1011, false}, {1000, false}, {1001, false}, {1003, false}};
    bool ended = false;
    intptr_t result = 0;
};

struct State {
    int screenWidth = 1024, screenHeight = 768;    // the current mode
    int desktopWidth = 1024, desktopHeight = 768;  // the saved mode a restore goes back to
    std::set<std::pair<int, int>> modes;
    bool modeChanged = false;
    bool cursorShown = true;
    std::set<std::string> failing;
    std::vector<std::string> calls;
    std::vector<headless::MessageBoxRecord> boxes;

    std::map<std::string, platform::WindowProc> classes;
    std::vector<std::unique_ptr<Window>> windows;  // destroyed ones stay until reset
    std::set<Window*> liveWindows;
    std::set<DeviceContext*> deviceContexts;
    std::set<GLContext*> glContexts;
    GLContext* current = nullptr;
    std::vector<uint8_t> presented;

    platform::MessageQueue queue;
    std::function<void()> peekHook, swapHook;
    platform::Result defResult = 0;

    bool dialogFails = false;
    std::vector<headless::DialogAction> dialogScript;
    std::map<int, bool> lastDialog;

    bool fixedClock = false;
    int64_t counter = 0, frequency = 1;
};

State& state() {
    static State s;
    return s;
}

bool fails(const char* name) { return state().failing.count(name) != 0; }
void logCall(const std::string& line) { state().calls.push_back(line); }

Window* liveWindow(platform::Handle handle) {
    Window* w = static_cast<Window*>(handle);
    return state().liveWindows.count(w) ? w : nullptr;
}

void destroyContext(GLContext* gl) {
    State& s = state();
    if (s.current == gl) {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        s.current = nullptr;
    }
    OSMesaDestroyContext(gl->context);
    s.glContexts.erase(gl);
    delete gl;
}

}  // namespace

// [SECTION] Control

namespace headless {

void reset() {
    State& s = state();
    for (GLContext* gl : std::set<GLContext*>(s.glContexts)) destroyContext(gl);
    for (DeviceContext* dc : s.deviceContexts) delete dc;
    s = State();
}

void setDisplay(int width, int height, std::vector<std::pair<int, int>> extraModes) {
    State& s = state();
    s.screenWidth = s.desktopWidth = width;
    s.screenHeight = s.desktopHeight = height;
    s.modes = std::set<std::pair<int, int>>(extraModes.begin(), extraModes.end());
}

bool displayModeChanged() { return state().modeChanged; }
bool cursorVisible() { return state().cursorShown; }
void failCall(const std::string& name) { state().failing.insert(name); }
const std::vector<std::string>& calls() { return state().calls; }
const std::vector<MessageBoxRecord>& messageBoxes() { return state().boxes; }

void postMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::Handle window) {
    State& s = state();
    if (!window && !s.windows.empty()) window = s.windows.back().get();
    s.queue.post(platform::Message{window, message, wParam, lParam});
}

void onPeek(std::function<void()> hook) { state().peekHook = std::move(hook); }
void onSwap(std::function<void()> hook) { state().swapHook = std::move(hook); }
void setDefWindowProcResult(platform::Result result) { state().defResult = result; }

void scriptDialog(std::vector<DialogAction> actions) {
    state().dialogFails = false;
    state().dialogScript = std::move(actions);
}
void failDialog() { state().dialogFails = true; }
bool dialogControlChecked(int id) {
    auto it = state().lastDialog.find(id);
    return it != state().lastDialog.end() && it->second;
}

void setClock(int64_t counter, int64_t frequency) {
    State& s = state();
    s.fixedClock = true;
    s.counter = counter;
    s.frequency = frequency;
}

void clientSize(platform::Handle window, int* width, int* height) {
    const Window* w = static_cast<Window*>(window);
    bool known = false;
    for (const auto& owned : state().windows) known = known || owned.get() == w;
    *width = known ? w->clientWidth : 0;
    *height = known ? w->clientHeight : 0;
}

platform::Rect windowRect(platform::Handle window) {
    for (const auto& owned : state().windows)
        if (owned.get() == window) return owned->outer;
    return platform::Rect{0, 0, 0, 0};
}

bool windowVisible(platform::Handle window) {
    const Window* w = liveWindow(window);
    return w && w->visible;
}

const std::vector<uint8_t>& presentedFrame() { return state().presented; }

}  // namespace headless

// [SECTION] Platform layer

namespace platform {

Handle moduleHandle() {
    static char module;
    return &module;
}

bool registerWindowClass(const char* className, WindowProc proc) {
    State& s = state();
    logCall(std::string("registerWindowClass ") + className);
    if (fails("registerWindowClass") || s.classes.count(className)) return false;
    s.classes[className] = proc;
    return true;
}

bool unregisterWindowClass(const char* className) {
    State& s = state();
    logCall(std::string("unregisterWindowClass ") + className);
    if (fails("unregisterWindowClass")) return false;
    for (Window* w : s.liveWindows)
        if (w->className == className) return false;  // as Win32: not while a window uses it
    return s.classes.erase(className) != 0;
}

bool changeDisplayMode(int width, int height, int colorBits) {
    State& s = state();
    logCall("changeDisplayMode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
            std::to_string(colorBits));
    const bool desktop = width == s.desktopWidth && height == s.desktopHeight;
    if (fails("changeDisplayMode") || (!desktop && !s.modes.count({width, height}))) return false;
    s.screenWidth = width;
    s.screenHeight = height;
    s.modeChanged = true;
    return true;
}

void restoreDisplayMode() {
    State& s = state();
    logCall("restoreDisplayMode");
    s.screenWidth = s.desktopWidth;
    s.screenHeight = s.desktopHeight;
    s.modeChanged = false;
}

void showCursor(bool show) {
    logCall(show ? "showCursor 1" : "showCursor 0");
    state().cursorShown = show;
}

void screenSize(int* width, int* height) {
    *width = state().screenWidth;
    *height = state().screenHeight;
}

Rect adjustWindowRect(Rect client, WindowStyle style) {
    if (style == WindowStyle::Popup) return client;
    return Rect{client.left - headless::frameLeft, client.top - headless::frameTop,
                client.right + headless::frameRight, client.bottom + headless::frameBottom};
}

Handle createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int outerWidth, int outerHeight) {
    State& s = state();
    const bool popup = style == WindowStyle::Popup;
    logCall(std::string("createWindow ") + (popup ? "popup " : "overlapped ") + std::to_string(x) + "," +
            std::to_string(y) + " " + std::to_string(outerWidth) + "x" + std::to_string(outerHeight) +
            " \"" + title + "\"");
    auto found = s.classes.find(className);
    if (fails("createWindow") || found == s.classes.end()) return nullptr;
    auto w = std::make_unique<Window>();
    w->className = className;
    w->proc = found->second;
    w->style = style;
    w->outer = Rect{x, y, x + outerWidth, y + outerHeight};
    w->clientWidth = popup ? outerWidth : outerWidth - headless::frameLeft - headless::frameRight;
    w->clientHeight = popup ? outerHeight : outerHeight - headless::frameTop - headless::frameBottom;
    Window* raw = w.get();
    s.windows.push_back(std::move(w));
    s.liveWindows.insert(raw);
    return raw;
}

bool destroyWindow(Handle window) {
    State& s = state();
    logCall("destroyWindow");
    Window* w = liveWindow(window);
    if (fails("destroyWindow") || !w) return false;
    s.liveWindows.erase(w);
    s.queue.dropWindow(w);
    return true;
}

void showWindow(Handle window) {
    logCall("showWindow");
    if (Window* w = liveWindow(window)) w->visible = true;
}

void setForegroundWindow(Handle) { logCall("setForegroundWindow"); }
void setFocus(Handle) { logCall("setFocus"); }

Handle getDC(Handle window) {
    State& s = state();
    logCall("getDC");
    Window* w = liveWindow(window);
    if (fails("getDC") || !w) return nullptr;
    DeviceContext* dc = new DeviceContext{w, 0};
    s.deviceContexts.insert(dc);
    return dc;
}

bool releaseDC(Handle, Handle deviceContext) {
    State& s = state();
    logCall("releaseDC");
    DeviceContext* dc = static_cast<DeviceContext*>(deviceContext);
    if (fails("releaseDC") || !s.deviceContexts.count(dc)) return false;
    s.deviceContexts.erase(dc);
    delete dc;
    return true;
}

int choosePixelFormat(Handle deviceContext, const PixelFormatRequest& request) {
    logCall("choosePixelFormat " + std::to_string(request.colorBits) + " " + std::to_string(request.depthBits));
    if (fails("choosePixelFormat") || !state().deviceContexts.count(static_cast<DeviceContext*>(deviceContext)))
        return 0;
    return 1;  // the one format: RGBA, double-buffered, 16-bit depth
}

bool setPixelFormat(Handle deviceContext, int format, const PixelFormatRequest&) {
    logCall("setPixelFormat " + std::to_string(format));
    DeviceContext* dc = static_cast<DeviceContext*>(deviceContext);
    if (fails("setPixelFormat") || !state().deviceContexts.count(dc) || format != 1) return false;
    dc->format = format;
    return true;
}

Handle createGLContext(Handle deviceContext) {
    State& s = state();
    logCall("createGLContext");
    DeviceContext* dc = static_cast<DeviceContext*>(deviceContext);
    if (fails("createGLContext") || !s.deviceContexts.count(dc) || dc->format == 0) return nullptr;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!context) return nullptr;
    GLContext* gl = new GLContext;
    gl->context = context;
    s.glContexts.insert(gl);
    return gl;
}

bool makeCurrent(Handle deviceContext, Handle glContext) {
    State& s = state();
    if (!deviceContext && !glContext) {
        logCall("releaseCurrent");
        if (fails("releaseCurrent")) return false;
        if (s.current) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        s.current = nullptr;
        return true;
    }
    logCall("makeCurrent");
    DeviceContext* dc = static_cast<DeviceContext*>(deviceContext);
    GLContext* gl = static_cast<GLContext*>(glContext);
    if (fails("makeCurrent") || !s.deviceContexts.count(dc) || !s.glContexts.count(gl)) return false;
    const int width = dc->window->clientWidth > 0 ? dc->window->clientWidth : 1;
    const int height = dc->window->clientHeight > 0 ? dc->window->clientHeight : 1;
    gl->backBuffer.assign(static_cast<size_t>(width) * height * 4, 0);
    gl->width = width;
    gl->height = height;
    if (!OSMesaMakeCurrent(gl->context, gl->backBuffer.data(), GL_UNSIGNED_BYTE, width, height)) return false;
    OSMesaPixelStore(OSMESA_Y_UP, 1);
    s.current = gl;
    return true;
}

bool deleteGLContext(Handle glContext) {
    State& s = state();
    logCall("deleteGLContext");
    GLContext* gl = static_cast<GLContext*>(glContext);
    if (fails("deleteGLContext") || !s.glContexts.count(gl)) return false;
    destroyContext(gl);
    return true;
}

bool swapBuffers(Handle deviceContext) {
    State& s = state();
    logCall("swapBuffers");
    if (!s.deviceContexts.count(static_cast<DeviceContext*>(deviceContext))) return false;
    if (s.current) {
        glFinish();
        s.presented = s.current->backBuffer;
    }
    if (s.swapHook) s.swapHook();
    return true;
}

bool peekMessage(Message* message) {
    State& s = state();
    if (s.peekHook) s.peekHook();
    return s.queue.take(message);
}

void translateMessage(const Message&) {}

Result dispatchMessage(const Message& message) {
    Window* w = liveWindow(message.window);
    if (!w || !w->proc) return 0;
    return w->proc(message.window, message.message, message.wParam, message.lParam);
}

Result defWindowProc(Handle, uint32_t message, uintptr_t wParam, intptr_t) {
    logCall("defWindowProc " + std::to_string(message) + " " + std::to_string(wParam));
    return state().defResult;
}

void postQuitMessage(int exitCode) {
    logCall("postQuitMessage " + std::to_string(exitCode));
    state().queue.postQuit(exitCode);
}

int messageBox(Handle owner, const char* text, const char* caption, uint32_t flags) {
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s: %s\n", caption, line.c_str());
    logCall(std::string("messageBox ") + caption + ": " + text);
    state().boxes.push_back(headless::MessageBoxRecord{owner, text, caption, flags});
    return IDOK;
}

// [SECTION] Start-up dialog

intptr_t dialogBox(int, DialogProc proc) {
    State& s = state();
    if (s.dialogFails) return -1;
    Dialog dialog;
    s.lastDialog = dialog.checked;
    proc(&dialog, WM_INITDIALOG, 0, 0);
    const std::vector<headless::DialogAction> script = s.dialogScript;
    for (const headless::DialogAction& action : script) {
        if (dialog.ended) break;
        switch (action.kind) {
        case headless::DialogAction::Click:
            if (action.id == 1000 || action.id == 1001 || action.id == 1003) {
                for (int radio : {1000, 1001, 1003}) dialog.checked[radio] = radio == action.id;
            } else if (dialog.checked.count(action.id)) {
                dialog.checked[action.id] = !dialog.checked[action.id];
            }
            s.lastDialog = dialog.checked;
            proc(&dialog, WM_COMMAND, static_cast<uintptr_t>(action.id), 0);
            break;
        case headless::DialogAction::Command:
            proc(&dialog, WM_COMMAND, static_cast<uintptr_t>(action.id), 0);
            break;
        case headless::DialogAction::Close:
            proc(&dialog, WM_CLOSE, 0, 0);
            break;
        }
        s.lastDialog = dialog.checked;
    }
    s.lastDialog = dialog.checked;
    return dialog.ended ? dialog.result : -1;
}

void checkRadioButton(Handle dialog, int firstId, int lastId, int checkId) {
    Dialog* d = static_cast<Dialog*>(dialog);
    for (auto& control : d->checked)
        if (control.first >= firstId && control.first <= lastId) control.second = control.first == checkId;
    state().lastDialog = d->checked;
}

bool isDlgButtonChecked(Handle dialog, int id) {
    const Dialog* d = static_cast<Dialog*>(dialog);
    auto it = d->checked.find(id);
    return it != d->checked.end() && it->second;
}

void endDialog(Handle dialog, intptr_t result) {
    Dialog* d = static_cast<Dialog*>(dialog);
    d->ended = true;
    d->result = result;
    state().lastDialog = d->checked;
}

// [SECTION] Clock

int64_t performanceCounter() {
    const State& s = state();
    if (s.fixedClock) return s.counter;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t performanceFrequency() { return state().fixedClock ? state().frequency : 1000000000; }

}  // namespace platform
