// Control of the headless backend, for tests and the offline tools: feed the message queue,
// script the start-up dialog and the display, make any platform step fail, and read back what
// the backend was asked to do (message boxes, calls, the presented frame).
// The backend itself implements base/Platform.h without a display: windows are records, the GL
// context draws offscreen (OffscreenGL.h) into buffers of the window's client size, always on
// Mesa's software renderer, so what a test reads back is the same on a machine with a GPU.
#pragma once

#include "base/Platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace headless {

// Forgets every window, class, message, script and record, destroys any GL context, and
// puts the display back to 1024 x 768 with that one mode.
void reset();

// --- Display --------------------------------------------------------------------------------
// The screen size and the only full-screen modes changeDisplayMode accepts (the desktop size
// is always one of them).
void setDisplay(int width, int height, std::vector<std::pair<int, int>> extraModes = {});
bool displayModeChanged();  // true between a successful changeDisplayMode and the restore
bool cursorVisible();

// --- Failing steps -------------------------------------------------------------------------
// The named platform call fails from now on until reset(): "registerWindowClass",
// "changeDisplayMode", "createWindow", "getDC", "choosePixelFormat", "setPixelFormat",
// "createGLContext", "makeCurrent" (making a context current), "releaseCurrent" (makeCurrent
// with nulls), "deleteGLContext", "releaseDC", "destroyWindow", "unregisterWindowClass".
void failCall(const std::string& name);

// --- Calls -----------------------------------------------------------------------------------
// One line per platform call that changes something, in order, e.g. "registerWindowClass OpenGL",
// "changeDisplayMode 800x600x16", "createWindow popup 0,0 800x600", "showCursor 0",
// "makeCurrent", "releaseCurrent", "deleteGLContext", "releaseDC", "destroyWindow",
// "restoreDisplayMode", "unregisterWindowClass OpenGL", "swapBuffers", "postQuitMessage 0",
// "defWindowProc <message> <wParam>", "messageBox <caption>: <text>".
const std::vector<std::string>& calls();
// Whether calls() gets its lines (true until reset). A long run turns it off: it would keep a
// line for every present and every key.
void recordCalls(bool record);

// --- Message boxes -----------------------------------------------------------------------
struct MessageBoxRecord {
    platform::Handle owner;
    std::string text;
    std::string caption;
    uint32_t flags;
};
const std::vector<MessageBoxRecord>& messageBoxes();

// --- Messages --------------------------------------------------------------------------------
// Appends a message to the queue; a null window means the most recently created window.
void postMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                 platform::Handle window = nullptr);
// Called at the start of every peekMessage, before the queue is looked at (may post messages).
void onPeek(std::function<void()> hook);
// Called after every swapBuffers (may post messages, read the frame).
void onSwap(std::function<void()> hook);
// Called at the start of every waitUntil with the counter value waited for; with a fixed clock
// (setClock) the wait then moves the clock on to that value, as a sleep would.
void onWait(std::function<void(int64_t counter)> hook);
// Called when the program waits for a message with none pending (waitMessage, as a minimised
// window does): the hook stands for the time until the viewer acts, and may post messages and
// move a fixed clock. Without one, the wait sleeps a millisecond of the real clock.
void onWaitMessage(std::function<void()> hook);
// What defWindowProc returns (0 unless set).
void setDefWindowProcResult(platform::Result result);

// --- Start-up dialog -----------------------------------------------------------------------
// The viewer's actions on the dialog, applied in order after WM_INITDIALOG until the dialog
// procedure ends the dialog.
struct DialogAction {
    enum Kind { Click, Close, Command } kind;
    int id;  // Click: a push button, check box or radio button; Command: a WM_COMMAND id
};
// The dialog shows and the actions run; when they run out without an endDialog, dialogBox
// returns -1 (as a dialog that could not be shown).
void scriptDialog(std::vector<DialogAction> actions);
// dialogBox returns -1 at once without calling the procedure.
void failDialog();
// The state of a dialog control after the last dialogBox (checked or not).
bool dialogControlChecked(int id);

// --- Clock -------------------------------------------------------------------------------------
// Fixes the performance counter and its frequency (by default a monotonic nanosecond clock).
void setClock(int64_t counter, int64_t frequency);

// --- Windows ---------------------------------------------------------------------------------
// adjustWindowRect gives a normal (overlapped) window this frame around its client area; a
// full-screen popup has none.
constexpr int frameLeft = 8, frameTop = 31, frameRight = 8, frameBottom = 8;

// --- Frames ----------------------------------------------------------------------------------
// The client size of a window (0 x 0 for an unknown one).
void clientSize(platform::Handle window, int* width, int* height);
// The outer rectangle a window was created with.
platform::Rect windowRect(platform::Handle window);
bool windowVisible(platform::Handle window);
// The last presented frame of the current context: RGBA, bottom row first, clientSize pixels.
const std::vector<uint8_t>& presentedFrame();

}  // namespace headless
