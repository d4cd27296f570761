// The Win32 calls that the SDL, web and headless backends emulate, kept in one place: the
// module handle, the window-class registry, the window and device-context records and their
// liveness, the pixel-format checks, the message queue with the screen-saver question and its
// refusal, the message boxes' standard-error copy, and the calls that do nothing off Windows.
// Each emulating backend supplies what is its own through the `native` calls below; the Win32
// backend makes the real system calls and does not use this.
#pragma once

#include "app/emulation/MessageQueue.h"
#include "base/Platform.h"

#include <string>
#include <vector>

namespace emulation {

struct Window {
    std::string className;
    platform::WindowProc proc = nullptr;
    platform::WindowStyle style = platform::WindowStyle::Overlapped;
    platform::Rect outer{0, 0, 0, 0};  // as asked at creation
    int clientWidth = 0, clientHeight = 0;  // the outer size less the frame adjustWindowRect adds
    bool visible = false;
    bool minimized = false;
    void* native = nullptr;  // the backend's own window (an SDL_Window), if it has one
};

struct DeviceContext {
    Window* window = nullptr;
    int format = 0;  // 0 until setPixelFormat
};

// The record of a window that exists, or null for any other handle (also a destroyed one).
Window* liveWindow(platform::Handle window);
// The record of any window made since the last reset, destroyed or not; null for other handles.
Window* knownWindow(platform::Handle window);
// The most recently created window, destroyed or not; null when none was made since the reset.
Window* newestWindow();
// The windows that exist, oldest first.
const std::vector<Window*>& liveWindows();
// The record of a device context that exists, or null.
DeviceContext* liveDeviceContext(platform::Handle deviceContext);

platform::MessageQueue& messageQueue();
// Windows asks the foreground window before the screen saver starts or the monitor powers
// down: posts WM_SYSCOMMAND with SC_SCREENSAVE and then SC_MONITORPOWER (2, off) to `window`.
void askPowerRequests(Window& window);

// Forgets every class, window, device context, message and call record.
void reset();

// --- Call record (the headless backend's, for tests) ------------------------------------------
// When the backend records calls, every emulated call that changes something adds its line to
// calls(); a call named by failCall fails until reset().
void note(const std::string& line);   // adds a line when the backend records calls
bool fails(const char* call);         // true when failCall named it
void failCall(const std::string& call);
const std::vector<std::string>& calls();
void setDefaultResult(platform::Result result);  // what defWindowProc returns (0 unless set)

// --- What each emulating backend supplies ----------------------------------------------------
namespace native {
bool recordsCalls();  // the headless backend's call record (tests) is kept
// Makes the backend's window for a new record (className, proc, style, outer and client size
// filled in); false fails createWindow and the record is dropped.
bool openWindow(Window& window, const char* title);
void closeWindow(Window& window);  // the record stays, no longer live
void showWindow(Window& window);
void raiseWindow(Window& window);  // setForegroundWindow
void focusWindow(Window& window);  // setFocus
// The request is acceptable; the backend may prepare its GL context attributes from it.
bool applyPixelFormat(DeviceContext& deviceContext, const platform::PixelFormatRequest& request);
// Moves the backend's pending input into messageQueue(); called at the start of every peekMessage.
void pumpEvents();
// Waits for the backend's next input while messageQueue() is empty (waitMessage), moving it in.
void waitEvents();
// The window procedure passed a power request to defWindowProc (allow) or kept it (refuse).
void allowScreenSaver(Window* window);
void refuseScreenSaver(Window* window);
// Shows the box after its standard-error copy; returns the button that closed it.
int showMessageBox(platform::Handle owner, const char* text, const char* caption, uint32_t flags);
}  // namespace native

}  // namespace emulation
