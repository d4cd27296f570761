// Headless backend of the platform layer: no display. Windows and the display are records,
// the GL context draws offscreen (OffscreenGL) into buffers of the window's client size,
// messages come from a queue that tests feed, message boxes go to standard error and are
// recorded, and the start-up dialog follows a script. Everything succeeds unless a test asks a
// call to fail.
#include "app/headless/Headless.h"

#include "base/DialogIds.h"
#include "app/emulation/Emulation.h"
#include "app/headless/OffscreenGL.h"
#include "app/PlayerMessages.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

using emulation::DeviceContext;
using emulation::Window;
using emulation::fails;
using emulation::note;

struct GLContext {
    headless::OffscreenGL gl;  // its buffers take the client area's size when made current
};

// The controls of dialog resource 101 that hold a state.
struct Dialog {
    std::map<int, bool> checked{{IDC_WINDOWED_MODE, false}, {IDC_NO_SOUND, false}, {IDC_640X480, false},
                                 {IDC_800X600, false}, {IDC_1024X768, false}};
    bool ended = false;
    intptr_t result = 0;
};

struct State {
    int screenWidth = 1024, screenHeight = 768;    // the current mode
    int desktopWidth = 1024, desktopHeight = 768;  // the saved mode a restore goes back to
    std::set<std::pair<int, int>> modes;
    bool modeChanged = false;
    bool cursorShown = true;
    std::vector<headless::MessageBoxRecord> boxes;

    std::set<GLContext*> glContexts;
    GLContext* current = nullptr;
    std::vector<uint8_t> presented;

    std::function<void()> peekHook, swapHook, waitMessageHook;
    std::function<void(int64_t)> waitHook;

    bool dialogFails = false;
    std::vector<headless::DialogAction> dialogScript;
    std::map<int, bool> lastDialog;

    bool fixedClock = false;
    int64_t counter = 0, frequency = 1;
    bool recordCalls = true;
};

State& state() {
    static State s;
    return s;
}

void destroyContext(GLContext* gl) {
    State& s = state();
    if (s.current == gl) s.current = nullptr;
    s.glContexts.erase(gl);
    delete gl;
}

}  // namespace

// [SECTION] Control

namespace headless {

void reset() {
    State& s = state();
    for (GLContext* gl : std::set<GLContext*>(s.glContexts)) destroyContext(gl);
    // Assigning a fresh State puts every field back to its default at once: a 1024x768 desktop, no
    // extra modes, no hooks, no script and the real clock.
    s = State();
    emulation::reset();
}

// The given size becomes both the current and the saved mode, so a later restoreDisplayMode
// returns to it; extraModes replaces any earlier list rather than adding to it.
void setDisplay(int width, int height, std::vector<std::pair<int, int>> extraModes) {
    State& s = state();
    s.screenWidth = s.desktopWidth = width;
    s.screenHeight = s.desktopHeight = height;
    s.modes = std::set<std::pair<int, int>>(extraModes.begin(), extraModes.end());
}

bool displayModeChanged() { return state().modeChanged; }
bool cursorVisible() { return state().cursorShown; }
void failCall(const std::string& name) { emulation::failCall(name); }
const std::vector<std::string>& calls() { return emulation::calls(); }
const std::vector<MessageBoxRecord>& messageBoxes() { return state().boxes; }

void postMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::Handle window) {
    // A null window handle means the newest window the emulation knows, so tests need not track
    // handles.
    if (!window) window = emulation::newestWindow();
    emulation::messageQueue().post(platform::Message{window, message, wParam, lParam});
}

void onPeek(std::function<void()> hook) { state().peekHook = std::move(hook); }
void onSwap(std::function<void()> hook) { state().swapHook = std::move(hook); }
void onWait(std::function<void(int64_t)> hook) { state().waitHook = std::move(hook); }
void onWaitMessage(std::function<void()> hook) { state().waitMessageHook = std::move(hook); }
void setDefWindowProcResult(platform::Result result) { emulation::setDefaultResult(result); }

// A new script also clears an earlier failDialog, so the next dialogBox runs the script.
void scriptDialog(std::vector<DialogAction> actions) {
    state().dialogFails = false;
    state().dialogScript = std::move(actions);
}
void failDialog() { state().dialogFails = true; }
// An id that was never in the dialog's map reads as unchecked.
bool dialogControlChecked(int id) {
    auto it = state().lastDialog.find(id);
    return it != state().lastDialog.end() && it->second;
}

// Once set, the counter stays put until waitUntil advances it or setClock is called again.
void setClock(int64_t counter, int64_t frequency) {
    State& s = state();
    s.fixedClock = true;
    s.counter = counter;
    s.frequency = frequency;
}

// A handle the emulation does not know gives 0 x 0 rather than an error.
void clientSize(platform::Handle window, int* width, int* height) {
    const Window* w = emulation::knownWindow(window);
    *width = w ? w->clientWidth : 0;
    *height = w ? w->clientHeight : 0;
}

platform::Rect windowRect(platform::Handle window) {
    const Window* w = emulation::knownWindow(window);
    return w ? w->outer : platform::Rect{0, 0, 0, 0};
}

bool windowVisible(platform::Handle window) {
    const Window* w = emulation::liveWindow(window);
    return w && w->visible;
}

const std::vector<uint8_t>& presentedFrame() { return state().presented; }

void recordCalls(bool record) { state().recordCalls = record; }

}  // namespace headless

// [SECTION] The emulation's native side: records only

namespace emulation::native {

bool recordsCalls() { return state().recordCalls; }
bool openWindow(Window&, const char*) { return true; }
void closeWindow(Window&) {}
void showWindow(Window&) {}
void raiseWindow(Window&) {}
void focusWindow(Window&) {}
bool applyPixelFormat(DeviceContext&, const platform::PixelFormatRequest&) { return true; }
void pumpEvents() {
    // With no native events to read, the peek hook is where a test can post messages at the moment
    // the loop looks for them.
    if (state().peekHook) state().peekHook();
}
void waitEvents() {
    // Without a hook the wait sleeps 1 ms, so a loop that waits for messages does not spin at full
    // speed.
    if (state().waitMessageHook) state().waitMessageHook();
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void allowScreenSaver(Window*) {}
void refuseScreenSaver(Window*) {}

int showMessageBox(platform::Handle owner, const char* text, const char* caption, uint32_t flags) {
    state().boxes.push_back(headless::MessageBoxRecord{owner, text, caption, flags});
    // Every box is answered as if OK were pressed, after being recorded for messageBoxes.
    return platform::IDOK;
}

}  // namespace emulation::native

// [SECTION] Platform layer: display, GL context, dialog, clock

namespace platform {

bool changeDisplayMode(int width, int height, int colorBits) {
    State& s = state();
    note("changeDisplayMode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
            std::to_string(colorBits));
    // The desktop size is always accepted, even when it is not in modes. Example: with a 1024x768
    // desktop and modes {800x600}, 800x600 succeeds and 640x480 returns false, leaving the screen
    // size and modeChanged as they were.
    const bool desktop = width == s.desktopWidth && height == s.desktopHeight;
    if (fails("changeDisplayMode") || (!desktop && !s.modes.count({width, height}))) return false;
    s.screenWidth = width;
    s.screenHeight = height;
    s.modeChanged = true;
    return true;
}

void restoreDisplayMode() {
    State& s = state();
    note("restoreDisplayMode");
    s.screenWidth = s.desktopWidth;
    s.screenHeight = s.desktopHeight;
    s.modeChanged = false;
}

void showCursor(bool show) {
    note(show ? "showCursor 1" : "showCursor 0");
    state().cursorShown = show;
}

void screenSize(int* width, int* height) {
    *width = state().screenWidth;
    *height = state().screenHeight;
}

Rect adjustWindowRect(Rect client, WindowStyle style) {
    // Popup windows have no frame, so client and outer rectangles match; other styles grow by the
    // headless frame sizes on each side.
    if (style == WindowStyle::Popup) return client;
    return Rect{client.left - headless::frameLeft, client.top - headless::frameTop,
                client.right + headless::frameRight, client.bottom + headless::frameBottom};
}

Handle createGLContext(Handle deviceContext) {
    State& s = state();
    note("createGLContext");
    DeviceContext* dc = emulation::liveDeviceContext(deviceContext);
    // A device context whose format is 0 is refused, so applyPixelFormat must succeed before a
    // context can be made.
    if (fails("createGLContext") || !dc || dc->format == 0) return nullptr;
    GLContext* gl = new GLContext;
    // Always asks for the software renderer, whatever devices the machine offers.
    if (gl->gl.create(headless::Renderer::Software) != headless::GLFailure::None) {
        delete gl;
        return nullptr;
    }
    s.glContexts.insert(gl);
    return gl;
}

bool makeCurrent(Handle deviceContext, Handle glContext) {
    State& s = state();
    // Both handles null is the release form of the call, as with wglMakeCurrent.
    if (!deviceContext && !glContext) {
        note("releaseCurrent");
        if (fails("releaseCurrent")) return false;
        if (s.current) headless::OffscreenGL::releaseCurrent();
        s.current = nullptr;
        return true;
    }
    note("makeCurrent");
    DeviceContext* dc = emulation::liveDeviceContext(deviceContext);
    GLContext* gl = static_cast<GLContext*>(glContext);
    // Only pointers that createGLContext returned and deleteGLContext has not yet removed are
    // accepted.
    if (fails("makeCurrent") || !dc || !s.glContexts.count(gl)) return false;
    // A client size of 0 or less is drawn as 1 pixel: a minimised 0 x 0 window gets 1 x 1 buffers.
    const int width = dc->window->clientWidth > 0 ? dc->window->clientWidth : 1;
    const int height = dc->window->clientHeight > 0 ? dc->window->clientHeight : 1;
    // On failure s.current keeps its earlier value.
    if (gl->gl.makeCurrent(width, height) != headless::GLFailure::None) return false;
    s.current = gl;
    return true;
}

bool deleteGLContext(Handle glContext) {
    State& s = state();
    note("deleteGLContext");
    GLContext* gl = static_cast<GLContext*>(glContext);
    if (fails("deleteGLContext") || !s.glContexts.count(gl)) return false;
    destroyContext(gl);
    return true;
}

bool swapBuffers(Handle deviceContext) {
    State& s = state();
    note("swapBuffers");
    if (!emulation::liveDeviceContext(deviceContext)) return false;
    // With no current context nothing is read and presented keeps the previous frame.
    if (s.current) {
        const headless::OffscreenGL& gl = s.current->gl;
        // Four bytes per pixel from the context's own buffer size: 640 x 480 gives 1,228,800
        // bytes.
        s.presented.resize(static_cast<size_t>(gl.width()) * static_cast<size_t>(gl.height()) * 4);
        gl.readPixels(s.presented.data());
    }
    // The hook runs after the frame is captured, so it sees the frame just presented.
    if (s.swapHook) s.swapHook();
    return true;
}

bool setSwapInterval(int interval) {
    note("setSwapInterval " + std::to_string(interval));
    return true;
}

// [SECTION] Start-up dialog

intptr_t dialogBox(int, DialogProc proc) {
    State& s = state();
    // -1 is also what the dialog returns when the script runs out before the procedure calls
    // endDialog.
    if (s.dialogFails) return -1;
    Dialog dialog;
    // Set before WM_INITDIALOG so the initial all-unchecked state is visible even if the procedure
    // changes nothing.
    s.lastDialog = dialog.checked;
    proc(&dialog, WM_INITDIALOG, 0, 0);
    // Iterates a copy, so a procedure that calls scriptDialog while handling a message cannot
    // disturb this loop.
    const std::vector<headless::DialogAction> script = s.dialogScript;
    for (const headless::DialogAction& action : script) {
        if (dialog.ended) break;
        switch (action.kind) {
        case headless::DialogAction::Click:
            // The three resolution ids act as one radio group: clicking 800x600 sets it and clears
            // the other two.
            if (action.id == IDC_640X480 || action.id == IDC_800X600 || action.id == IDC_1024X768) {
                for (int radio : {IDC_640X480, IDC_800X600, IDC_1024X768}) dialog.checked[radio] = radio == action.id;
            } else if (dialog.checked.count(action.id)) {
                dialog.checked[action.id] = !dialog.checked[action.id];
            }
            // Updated before the procedure runs, so a test hook reading dialogControlChecked
            // during WM_COMMAND sees the click.
            s.lastDialog = dialog.checked;
            proc(&dialog, WM_COMMAND, static_cast<uintptr_t>(action.id), 0);
            break;
        case headless::DialogAction::Command:
            // Sends the id with no change of state, as for a push button.
            proc(&dialog, WM_COMMAND, static_cast<uintptr_t>(action.id), 0);
            break;
        case headless::DialogAction::Close:
            proc(&dialog, WM_CLOSE, 0, 0);
            break;
        }
        s.lastDialog = dialog.checked;
    }
    s.lastDialog = dialog.checked;
    // The result counts only when the procedure called endDialog.
    return dialog.ended ? dialog.result : -1;
}

void checkRadioButton(Handle dialog, int firstId, int lastId, int checkId) {
    Dialog* d = static_cast<Dialog*>(dialog);
    // Only ids already in the map and within firstId..lastId change; the one equal to checkId
    // becomes checked, the others in range unchecked.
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

// One billion per second matches the nanosecond counts performanceCounter returns on the real
// clock.
int64_t performanceFrequency() { return state().fixedClock ? state().frequency : 1000000000; }

void frameLoopRunning(bool) {}  // its waits need nothing held

void waitUntil(int64_t counter) {
    State& s = state();
    // The hook runs before any time passes, so it sees the counter as it was before the wait.
    if (s.waitHook) s.waitHook(counter);
    if (s.fixedClock) {
        // A fixed clock stands for time that passes only when told: the wait is that time passing.
        if (s.counter < counter) s.counter = counter;
        return;
    }
    // The target is read as nanoseconds since steady_clock's epoch, the same scale
    // performanceCounter uses.
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(counter))));
}

}  // namespace platform

// [SECTION] Player (app/PlayerMessages.h)

void playerStatus(int64_t, bool, bool) {}  // no control bar to show it
