// The emulated Win32 calls shared by the SDL, web and headless backends (see Emulation.h).
#include "app/emulation/Emulation.h"

#include "base/MessageEcho.h"

#include <map>
#include <memory>
#include <set>

namespace emulation {

using platform::Handle;

namespace {

// Every emulated class, window, device context and message lives here, so reset() can drop them
// all with one assignment.
struct State {
    std::map<std::string, platform::WindowProc> classes;
    std::vector<std::unique_ptr<Window>> windows;  // every window made; destroyed ones stay until reset
    // The windows not yet destroyed, in creation order; each also sits in windows, which owns it.
    std::vector<Window*> live;
    // Keyed by the record's own address, which getDC also hands out as the handle.
    std::map<Handle, std::unique_ptr<DeviceContext>> deviceContexts;
    platform::MessageQueue queue;
    bool defaultHandled = false;  // defWindowProc ran during the current dispatch
    platform::Result defaultResult = 0;

    // Filled by note only while the backend records calls; failing holds the names failCall gave.
    std::vector<std::string> calls;
    std::set<std::string> failing;
};

// A function-local static, made on first use and never replaced, only reassigned by reset.
State& state() {
    static State s;
    return s;
}

// Only WM_SYSCOMMAND with SC_SCREENSAVE or SC_MONITORPOWER counts; any other wParam is an ordinary
// command.
bool isPowerRequest(uint32_t message, uintptr_t wParam) {
    return message == platform::WM_SYSCOMMAND &&
           (wParam == platform::SC_SCREENSAVE || wParam == platform::SC_MONITORPOWER);
}

}  // namespace

// Handles are the records' addresses; comparing pointers without dereferencing them lets a
// destroyed or foreign handle give null.
Window* liveWindow(platform::Handle window) {
    for (Window* w : state().live)
        if (w == window) return w;
    return nullptr;
}

Window* knownWindow(platform::Handle window) {
    for (const auto& w : state().windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

Window* newestWindow() { return state().windows.empty() ? nullptr : state().windows.back().get(); }

const std::vector<Window*>& liveWindows() { return state().live; }

DeviceContext* liveDeviceContext(platform::Handle deviceContext) {
    auto& all = state().deviceContexts;
    auto found = all.find(deviceContext);
    return found == all.end() ? nullptr : found->second.get();
}

platform::MessageQueue& messageQueue() { return state().queue; }

void askPowerRequests(Window& window) {
    messageQueue().post(platform::Message{&window, platform::WM_SYSCOMMAND, platform::SC_SCREENSAVE, 0});
    messageQueue().post(platform::Message{&window, platform::WM_SYSCOMMAND, platform::SC_MONITORPOWER, 2});
}

// Assigning a fresh State destroys every owned record and empties the queue, the call record and
// the failing names.
void reset() { state() = State(); }

void note(const std::string& line) {
    if (native::recordsCalls()) state().calls.push_back(line);
}
bool fails(const char* call) { return state().failing.count(call) != 0; }
void failCall(const std::string& call) { state().failing.insert(call); }
const std::vector<std::string>& calls() { return state().calls; }
void setDefaultResult(platform::Result result) { state().defaultResult = result; }

}  // namespace emulation

using namespace emulation;

namespace platform {

// [SECTION] Module and window class

Handle moduleHandle() {
    // The address of a static is non-null and the same on every call.
    static char module;
    return &module;
}

bool registerWindowClass(const char* className, WindowProc proc) {
    if (!className) return false;
    // A null name returns before the call is noted; past that, the attempt is noted even when it
    // then fails.
    note(std::string("registerWindowClass ") + className);
    State& s = state();
    // A second registration of a name is refused, keeping the first procedure.
    if (fails("registerWindowClass") || !proc || s.classes.count(className)) return false;
    s.classes[className] = proc;
    return true;
}

// As Win32: not while a window of the class exists.
bool unregisterWindowClass(const char* className) {
    if (!className) return false;
    note(std::string("unregisterWindowClass ") + className);
    if (fails("unregisterWindowClass")) return false;
    // Only live windows block it; a destroyed window's record keeps its class name without holding
    // the class.
    for (Window* w : liveWindows())
        if (w->className == className) return false;
    return state().classes.erase(className) != 0;
}

// [SECTION] Window

Handle createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int outerWidth, int outerHeight) {
    State& s = state();
    const bool popup = style == WindowStyle::Popup;
    // Checked before noting, so a null name or title leaves no line in the call record.
    if (!className || !title) return nullptr;
    note(std::string("createWindow ") + (popup ? "popup " : "overlapped ") + std::to_string(x) + "," +
         std::to_string(y) + " " + std::to_string(outerWidth) + "x" + std::to_string(outerHeight) + " \"" +
         title + "\"");
    auto found = s.classes.find(className);
    if (fails("createWindow") || found == s.classes.end()) return nullptr;
    auto w = std::make_unique<Window>();
    w->className = className;
    w->proc = found->second;
    w->style = style;
    w->outer = Rect{x, y, x + outerWidth, y + outerHeight};
    // The frame is what the empty rectangle grows by; with the headless frame (8, 31, 8, 8), an
    // 800 x 600 overlapped window gets a 784 x 561 client, a popup its whole outer size.
    const Rect frame = adjustWindowRect(Rect{0, 0, 0, 0}, style);
    w->clientWidth = outerWidth - (frame.right - frame.left);
    w->clientHeight = outerHeight - (frame.bottom - frame.top);
    // On failure the unique_ptr still owns the record, so it is freed and never becomes known.
    if (!native::openWindow(*w, title)) return nullptr;
    s.live.push_back(w.get());
    s.windows.push_back(std::move(w));
    return s.live.back();
}

bool destroyWindow(Handle window) {
    State& s = state();
    note("destroyWindow");
    Window* w = liveWindow(window);
    if (fails("destroyWindow") || !w) return false;
    // The record leaves live but stays in windows, so knownWindow and newestWindow still find it.
    for (auto it = s.live.begin(); it != s.live.end(); ++it)
        if (*it == w) {
            s.live.erase(it);
            break;
        }
    // Its pending messages go before the backend closes it, so none is taken for a window that is
    // gone.
    s.queue.dropWindow(w);
    native::closeWindow(*w);
    return true;
}

void showWindow(Handle window) {
    note("showWindow");
    if (Window* w = liveWindow(window)) {
        w->visible = true;
        native::showWindow(*w);
    }
}

void setForegroundWindow(Handle window) {
    note("setForegroundWindow");
    if (Window* w = liveWindow(window)) native::raiseWindow(*w);
}

void setFocus(Handle window) {
    note("setFocus");
    if (Window* w = liveWindow(window)) native::focusWindow(*w);
}

// [SECTION] Device context and pixel format

Handle getDC(Handle window) {
    note("getDC");
    Window* w = liveWindow(window);
    if (fails("getDC") || !w) return nullptr;
    // Each call makes a new context, even for a window that has one already.
    auto dc = std::make_unique<DeviceContext>();
    dc->window = w;
    DeviceContext* raw = dc.get();
    state().deviceContexts[raw] = std::move(dc);
    return raw;
}

// Only the context handle is looked up; the window argument is not used.
bool releaseDC(Handle, Handle deviceContext) {
    note("releaseDC");
    auto& all = state().deviceContexts;
    auto found = all.find(deviceContext);
    if (fails("releaseDC") || found == all.end()) return false;
    all.erase(found);
    return true;
}

// One format: RGBA, double-buffered, with at least the asked colour and depth bits.
int choosePixelFormat(Handle deviceContext, const PixelFormatRequest& request) {
    note("choosePixelFormat " + std::to_string(request.colorBits) + " " + std::to_string(request.depthBits));
    if (fails("choosePixelFormat") || !liveDeviceContext(deviceContext)) return 0;
    // Any positive colour bits and non-negative depth bits give the single format 1.
    if (request.colorBits <= 0 || request.depthBits < 0) return 0;
    return 1;
}

bool setPixelFormat(Handle deviceContext, int format, const PixelFormatRequest& request) {
    note("setPixelFormat " + std::to_string(format));
    DeviceContext* dc = liveDeviceContext(deviceContext);
    if (fails("setPixelFormat") || !dc || format != 1) return false;
    dc->format = format;
    return native::applyPixelFormat(*dc, request);
}

// [SECTION] Messages and boxes

bool peekMessage(Message* message) {
    // The backend's pending input is moved in first, so take sees it behind messages posted
    // earlier.
    native::pumpEvents();
    return state().queue.take(message);
}

void waitMessage() {
    native::pumpEvents();
    if (state().queue.empty()) native::waitEvents();
}

void translateMessage(const Message&) {}

Result dispatchMessage(const Message& message) {
    State& s = state();
    Window* w = liveWindow(message.window);
    // A message for a destroyed window, or one without a procedure, returns 0 without being
    // dispatched.
    if (!w || !w->proc) return 0;
    // Cleared before the call so that only a defWindowProc run inside this dispatch counts.
    s.defaultHandled = false;
    const Result result = w->proc(w, message.message, message.wParam, message.lParam);
    // A power request the procedure kept from the default handling is refused.
    if (isPowerRequest(message.message, message.wParam) && !s.defaultHandled) native::refuseScreenSaver(w);
    return result;
}

Result defWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t) {
    State& s = state();
    note("defWindowProc " + std::to_string(message) + " " + std::to_string(wParam));
    // The flag tells dispatchMessage that the procedure passed this message on.
    s.defaultHandled = true;
    // Allowed: the screen saver and power saving go ahead.
    if (isPowerRequest(message, wParam)) native::allowScreenSaver(liveWindow(window));
    return s.defaultResult;
}

void postQuitMessage(int exitCode) {
    note("postQuitMessage " + std::to_string(exitCode));
    state().queue.postQuit(exitCode);
}

int messageBox(Handle owner, const char* text, const char* caption, uint32_t flags) {
    // The standard-error copy comes first, then the note; a null text or caption becomes an empty
    // string.
    echoMessageBox(caption, text);
    note(std::string("messageBox ") + (caption ? caption : "") + ": " + (text ? text : ""));
    return native::showMessageBox(owner, text ? text : "", caption ? caption : "", flags);
}

}  // namespace platform
