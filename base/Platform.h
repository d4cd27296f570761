// The non-portable system services the shell, the music and the tools use: window class and
// window, display mode, device and GL contexts, the message queue, message boxes, the start-up
// dialog, the performance counter and audio output. The shell logic is written once against
// this header; each backend implements all of it: app/win32 with the real system calls, and
// app/sdl, app/web and app/headless over the shared emulation in app/emulation.
// Calls mirror Win32/WGL calls one for one, so each step can fail exactly where a Win32
// program's can.
#pragma once

#include <cstdint>

namespace platform {

using Handle = void*;          // window, device context, GL context, dialog: opaque, null = none
using Result = intptr_t;       // a window procedure's result
using WindowProc = Result (*)(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
using DialogProc = intptr_t (*)(Handle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Message numbers and constants, with their Win32 values.
enum : uint32_t {
    WM_ACTIVATE = 0x0006,
    WM_SIZE = 0x0005,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
};
enum : uintptr_t { SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170 };
enum : uintptr_t {
    VK_SHIFT = 0x10,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // Page Up
    VK_NEXT = 0x22,   // Page Down
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_RIGHT = 0x27,
    VK_OEM_PERIOD = 0xBE,
};  // letters are their capitals' codes ('L')
enum : intptr_t { IDOK = 1, IDCANCEL = 2 };

// Message box flags (MessageBoxA's uType).
enum : uint32_t {
    MB_OK = 0x00000000,
    MB_ICONERROR = 0x00000010,        // the stop icon (also MB_ICONSTOP)
    MB_ICONEXCLAMATION = 0x00000030,
    MB_ICONINFORMATION = 0x00000040,
};

struct Message {
    Handle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

enum class WindowStyle { Popup, Overlapped };  // full screen (WS_POPUP) or WS_OVERLAPPEDWINDOW

struct Rect {
    int32_t left, top, right, bottom;
};

// The pixel format request: double-buffered RGBA with the given colour and depth bits.
struct PixelFormatRequest {
    int colorBits = 16;
    int depthBits = 16;
};

// --- Module and window class -------------------------------------------------------------
Handle moduleHandle();                                         // GetModuleHandleA(NULL)
bool registerWindowClass(const char* className, WindowProc proc);  // false: registration failed
bool unregisterWindowClass(const char* className);            // false: the class was not registered

// --- Display mode ------------------------------------------------------------------------
// Switches the display to exactly width x height at colorBits; false when the display cannot
// give that mode exactly (no fallback). restoreDisplayMode goes back to the saved mode.
bool changeDisplayMode(int width, int height, int colorBits);
void restoreDisplayMode();
void showCursor(bool show);
void screenSize(int* width, int* height);  // GetSystemMetrics(SM_CXSCREEN / SM_CYSCREEN)

// --- Window ------------------------------------------------------------------------------
// The outer rectangle for a client rectangle under a style (AdjustWindowRectEx).
Rect adjustWindowRect(Rect client, WindowStyle style);
// Creates a hidden window of the registered class, outer position and size as given; null on failure.
Handle createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int outerWidth, int outerHeight);
bool destroyWindow(Handle window);
void showWindow(Handle window);
void setForegroundWindow(Handle window);
void setFocus(Handle window);

// --- Device context, pixel format, GL context ---------------------------------------------
Handle getDC(Handle window);                       // null on failure
bool releaseDC(Handle window, Handle deviceContext);
int choosePixelFormat(Handle deviceContext, const PixelFormatRequest& request);  // 0 on failure
bool setPixelFormat(Handle deviceContext, int format, const PixelFormatRequest& request);
Handle createGLContext(Handle deviceContext);      // null on failure
bool makeCurrent(Handle deviceContext, Handle glContext);  // (null, null) releases the current one
bool deleteGLContext(Handle glContext);
bool swapBuffers(Handle deviceContext);
// Asks the driver to wait for `interval` vertical blanks at each swap of the current context
// (1: the display's own pace, 0: none). False where the platform has no such control; drivers
// may also ignore it, so nothing may rely on it for pacing.
bool setSwapInterval(int interval);

// --- Messages ----------------------------------------------------------------------------
// Takes at most one pending message (PeekMessageA with PM_REMOVE); false when none is pending.
bool peekMessage(Message* message);
void translateMessage(const Message& message);
Result dispatchMessage(const Message& message);  // calls the window's procedure
Result defWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void postQuitMessage(int exitCode);
// Waits, without spinning a core, until a message may be pending (WaitMessage): returns at once
// when one already is. It may also return without one (input that makes no message, or on the
// web the next display frame): the caller looks at the queue again.
void waitMessage();

// Shows a modal message box and returns when the viewer closes it. The text is also written
// to standard error, so a run without a display still tells why it stopped.
int messageBox(Handle owner, const char* text, const char* caption, uint32_t flags);

// --- Start-up dialog ---------------------------------------------------------------------
// Runs the start-up dialog (resource 101) modally with `proc` as its dialog procedure and
// returns the value given to endDialog, 0 when it was closed, or -1 when it could not be shown.
intptr_t dialogBox(int resourceId, DialogProc proc);
void checkRadioButton(Handle dialog, int firstId, int lastId, int checkId);
bool isDlgButtonChecked(Handle dialog, int id);
void endDialog(Handle dialog, intptr_t result);

// --- Clock -------------------------------------------------------------------------------
// The frame loop starts (true) or has ended (false): a backend holds what its waits need for
// exactly that long (Windows' 1 ms timer resolution), and gives it back on every way out.
void frameLoopRunning(bool running);
int64_t performanceCounter();
int64_t performanceFrequency();
// Waits, without spinning a core, until performanceCounter() reads `counter` or more; returns
// at once when it already does. Messages that arrive meanwhile wait in the queue. A backend
// whose waits follow the display (the web page) may return at the next display frame instead,
// earlier: the caller looks at the clock again.
void waitUntil(int64_t counter);

// --- Audio output ------------------------------------------------------------------------
// One output device at a time, fed by pulling: `fill` must write exactly `frameCount` frames of
// interleaved signed 16-bit samples (`channels` per frame) and is called on the backend's
// audio thread, never on the caller's. The device plays at exactly the rate and channel count
// asked for (the backend converts if the hardware differs).
using AudioFill = void (*)(void* user, int16_t* frames, int frameCount);
// Opens the device, paused. False when no device can be opened or one is already open; then
// `fill` is never called.
bool audioOpen(int sampleRate, int channels, AudioFill fill, void* user);
void audioStart();   // begins pulling; does nothing when no device is open
// Stops at once and releases the device: no call of `fill` is running or will run after it
// returns. Does nothing when no device is open.
void audioClose();

}  // namespace platform
