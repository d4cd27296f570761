// Win32 backend of the platform layer: every call is the Win32 or WGL call of the same name,
// made one for one. The shell's window and dialog procedures are plain functions of the
// portable code; the window class and the dialog get small trampolines with the system's
// calling convention that hand each message on unchanged. Audio output is Win32Audio.cpp.
#include "base/MessageEcho.h"
#include "base/Platform.h"
#include "app/PlayerMessages.h"

#include <cstdint>

// The shell's message numbers, commands and icons are meant to be the system's own, so the
// messages pass through both ways unchanged. windows.h defines the same names as macros, so the
// shell's values are taken before it comes in and checked after.
namespace shellValues {
constexpr uint32_t messages[] = {platform::WM_ACTIVATE, platform::WM_SIZE,       platform::WM_CLOSE,
                                 platform::WM_QUIT,     platform::WM_KEYDOWN,    platform::WM_KEYUP,
                                 platform::WM_SYSKEYDOWN, platform::WM_SYSKEYUP, platform::WM_INITDIALOG,
                                 platform::WM_COMMAND,  platform::WM_SYSCOMMAND};
constexpr uintptr_t commands[] = {platform::SC_SCREENSAVE, platform::SC_MONITORPOWER};
constexpr uint32_t icons[] = {platform::MB_ICONERROR, platform::MB_ICONEXCLAMATION, platform::MB_ICONINFORMATION};
}  // namespace shellValues

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>  // timeBeginPeriod

#include <cstdio>
#include <cstring>
#include <map>

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format request is 40 bytes");
static_assert(shellValues::messages[0] == WM_ACTIVATE && shellValues::messages[1] == WM_SIZE &&
                  shellValues::messages[2] == WM_CLOSE && shellValues::messages[3] == WM_QUIT &&
                  shellValues::messages[4] == WM_KEYDOWN && shellValues::messages[5] == WM_KEYUP &&
                  shellValues::messages[6] == WM_SYSKEYDOWN && shellValues::messages[7] == WM_SYSKEYUP &&
                  shellValues::messages[8] == WM_INITDIALOG && shellValues::messages[9] == WM_COMMAND &&
                  shellValues::messages[10] == WM_SYSCOMMAND,
              "the shell's message numbers are the system's");
static_assert(shellValues::commands[0] == SC_SCREENSAVE && shellValues::commands[1] == SC_MONITORPOWER,
              "the shell's system commands are the system's");
static_assert(shellValues::icons[0] == MB_ICONERROR && shellValues::icons[1] == MB_ICONEXCLAMATION &&
                  shellValues::icons[2] == MB_ICONINFORMATION,
              "the shell's message box icons are the system's");

namespace {

// The shell's procedure for each registered class, by the class atom the system gave it.
std::map<ATOM, platform::WindowProc>& classProcs() {
    static std::map<ATOM, platform::WindowProc> procs;
    return procs;
}

// The shell's procedure of the dialog that runs now (the start-up dialog is modal, so there is
// at most one).
platform::DialogProc runningDialogProc = nullptr;

// The last message taken, so translate and dispatch get it with its time and cursor position.
MSG lastMessage{};

LRESULT CALLBACK windowTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const ATOM atom = static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM));
    const auto found = classProcs().find(atom);
    if (found == classProcs().end()) return DefWindowProcA(window, message, wParam, lParam);
    return found->second(window, message, wParam, lParam);
}

INT_PTR CALLBACK dialogTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!runningDialogProc) return FALSE;
    return runningDialogProc(dialog, message, wParam, lParam);
}

DWORD styleOf(platform::WindowStyle style) {
    return style == platform::WindowStyle::Popup ? WS_POPUP : WS_OVERLAPPEDWINDOW;
}

DWORD extendedStyleOf(platform::WindowStyle style) {
    return style == platform::WindowStyle::Popup ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
}

// The pixel format request: double-buffered RGBA for a window, the given colour and depth bits,
// main plane; every other field 0 (no alpha, accumulation, stencil or auxiliary buffers).
PIXELFORMATDESCRIPTOR pixelFormatRequest(const platform::PixelFormatRequest& request) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<BYTE>(request.colorBits);
    pfd.cDepthBits = static_cast<BYTE>(request.depthBits);
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

}  // namespace

namespace platform {

// [SECTION] Module and window class

Handle moduleHandle() { return GetModuleHandleA(nullptr); }

bool registerWindowClass(const char* className, WindowProc proc) {
    if (!className || !proc) return false;
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowTrampoline;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    const ATOM atom = RegisterClassA(&windowClass);
    if (atom == 0) return false;
    classProcs()[atom] = proc;
    return true;
}

bool unregisterWindowClass(const char* className) {
    WNDCLASSA windowClass{};
    const ATOM atom = static_cast<ATOM>(GetClassInfoA(GetModuleHandleA(nullptr), className, &windowClass));
    if (!UnregisterClassA(className, GetModuleHandleA(nullptr))) return false;
    classProcs().erase(atom);
    return true;
}

// [SECTION] Display mode

bool changeDisplayMode(int width, int height, int colorBits) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(colorBits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    if (result != DISP_CHANGE_SUCCESSFUL)
        std::fprintf(stderr, "vesperine: the display cannot give %dx%dx%d (ChangeDisplaySettingsA: %ld)\n",
                     width, height, colorBits, static_cast<long>(result));
    return result == DISP_CHANGE_SUCCESSFUL;
}

void restoreDisplayMode() { ChangeDisplaySettingsA(nullptr, 0); }

void showCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

void screenSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

// [SECTION] Window

Rect adjustWindowRect(Rect client, WindowStyle style) {
    RECT rect{client.left, client.top, client.right, client.bottom};
    AdjustWindowRectEx(&rect, styleOf(style), FALSE, extendedStyleOf(style));
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

Handle createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int outerWidth, int outerHeight) {
    return CreateWindowExA(extendedStyleOf(style), className, title, styleOf(style) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           x, y, outerWidth, outerHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

bool destroyWindow(Handle window) { return DestroyWindow(static_cast<HWND>(window)) != FALSE; }
void showWindow(Handle window) { ShowWindow(static_cast<HWND>(window), SW_SHOW); }
void setForegroundWindow(Handle window) { SetForegroundWindow(static_cast<HWND>(window)); }
void setFocus(Handle window) { SetFocus(static_cast<HWND>(window)); }

// [SECTION] Device context, pixel format, GL context

Handle getDC(Handle window) { return GetDC(static_cast<HWND>(window)); }

bool releaseDC(Handle window, Handle deviceContext) {
    return ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(deviceContext)) != 0;
}

int choosePixelFormat(Handle deviceContext, const PixelFormatRequest& request) {
    const PIXELFORMATDESCRIPTOR pfd = pixelFormatRequest(request);
    return ChoosePixelFormat(static_cast<HDC>(deviceContext), &pfd);
}

bool setPixelFormat(Handle deviceContext, int format, const PixelFormatRequest& request) {
    const PIXELFORMATDESCRIPTOR pfd = pixelFormatRequest(request);
    return SetPixelFormat(static_cast<HDC>(deviceContext), format, &pfd) != FALSE;
}

Handle createGLContext(Handle deviceContext) { return wglCreateContext(static_cast<HDC>(deviceContext)); }

bool makeCurrent(Handle deviceContext, Handle glContext) {
    return wglMakeCurrent(static_cast<HDC>(deviceContext), static_cast<HGLRC>(glContext)) != FALSE;
}

bool deleteGLContext(Handle glContext) { return wglDeleteContext(static_cast<HGLRC>(glContext)) != FALSE; }

bool swapBuffers(Handle deviceContext) { return SwapBuffers(static_cast<HDC>(deviceContext)) != FALSE; }

namespace {

// A WGL entry point of the current context's driver, null when it has none. Some drivers return
// small values other than null for a name they do not know: those are none either.
PROC wglEntry(const char* name) {
    const PROC proc = wglGetProcAddress(name);
    const intptr_t value = reinterpret_cast<intptr_t>(proc);
    return value >= -1 && value <= 3 ? nullptr : proc;
}

// Whether the driver's WGL extension string names `extension` as a whole word.
bool hasWglExtension(const char* extension) {
    using ExtensionsExt = const char*(WINAPI*)();
    using ExtensionsArb = const char*(WINAPI*)(HDC);
    const char* list = nullptr;
    if (const PROC arb = wglEntry("wglGetExtensionsStringARB"))
        list = reinterpret_cast<ExtensionsArb>(reinterpret_cast<void*>(arb))(wglGetCurrentDC());
    if (!list)
        if (const PROC ext = wglEntry("wglGetExtensionsStringEXT"))
            list = reinterpret_cast<ExtensionsExt>(reinterpret_cast<void*>(ext))();
    if (!list) return false;
    const size_t length = std::strlen(extension);
    for (const char* at = std::strstr(list, extension); at; at = std::strstr(at + 1, extension)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

// WGL_EXT_swap_control, only where the driver names it.
bool setSwapInterval(int interval) {
    if (!hasWglExtension("WGL_EXT_swap_control")) return false;
    using SwapIntervalProc = BOOL(WINAPI*)(int);
    const PROC proc = wglEntry("wglSwapIntervalEXT");
    if (!proc) return false;
    return reinterpret_cast<SwapIntervalProc>(reinterpret_cast<void*>(proc))(interval) != FALSE;
}

// [SECTION] Messages

bool peekMessage(Message* message) {
    if (!PeekMessageA(&lastMessage, nullptr, 0, 0, PM_REMOVE)) return false;
    *message = Message{lastMessage.hwnd, lastMessage.message, lastMessage.wParam, lastMessage.lParam};
    return true;
}

void waitMessage() { WaitMessage(); }

namespace {

MSG systemMessage(const Message& message) {
    if (lastMessage.hwnd == message.window && lastMessage.message == message.message &&
        lastMessage.wParam == message.wParam && lastMessage.lParam == message.lParam)
        return lastMessage;
    MSG msg{};
    msg.hwnd = static_cast<HWND>(message.window);
    msg.message = message.message;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    return msg;
}

}  // namespace

void translateMessage(const Message& message) {
    const MSG msg = systemMessage(message);
    TranslateMessage(&msg);
}

Result dispatchMessage(const Message& message) {
    const MSG msg = systemMessage(message);
    return DispatchMessageA(&msg);
}

Result defWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProcA(static_cast<HWND>(window), message, wParam, lParam);
}

void postQuitMessage(int exitCode) { PostQuitMessage(exitCode); }

int messageBox(Handle owner, const char* text, const char* caption, uint32_t flags) {
    echoMessageBox(caption, text);
    return MessageBoxA(static_cast<HWND>(owner), text, caption, flags);
}

// [SECTION] Start-up dialog

intptr_t dialogBox(int resourceId, DialogProc proc) {
    runningDialogProc = proc;
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId), nullptr,
                                           dialogTrampoline, 0);
    runningDialogProc = nullptr;
    return result;
}

void checkRadioButton(Handle dialog, int firstId, int lastId, int checkId) {
    CheckRadioButton(static_cast<HWND>(dialog), firstId, lastId, checkId);
}

bool isDlgButtonChecked(Handle dialog, int id) {
    return IsDlgButtonChecked(static_cast<HWND>(dialog), id) == BST_CHECKED;
}

void endDialog(Handle dialog, intptr_t result) { EndDialog(static_cast<HWND>(dialog), result); }

// [SECTION] Clock

int64_t performanceCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t performanceFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

namespace {

// What the frame loop's waits hold while it runs.
struct LoopWaits {
    bool fineTimer = false;   // the system timer ticks every millisecond (timeBeginPeriod(1))
    HANDLE timer = nullptr;   // else a high-resolution waitable timer, where Windows has one
};
LoopWaits loopWaits;

}  // namespace

// Sleep counts in the system timer's ticks, 15.6 ms unless asked for 1 ms: the loop asks for the
// time it runs. Where that is refused, a high-resolution waitable timer (Windows 10 1803 on)
// waits instead. Without either, nothing waits for less than a tick: the wait sleeps the whole
// milliseconds left and may wake up to a tick late (the steps due by then are run), since
// spinning out the rest of every tick would hold a core for up to 16 ms a frame.
void frameLoopRunning(bool running) {
    if (running) {
        loopWaits.fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
        if (!loopWaits.fineTimer) {
            constexpr DWORD highResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
            loopWaits.timer = CreateWaitableTimerExW(nullptr, nullptr, highResolution, TIMER_ALL_ACCESS);
        }
        return;
    }
    if (loopWaits.fineTimer) timeEndPeriod(1);
    if (loopWaits.timer) CloseHandle(loopWaits.timer);
    loopWaits = LoopWaits();
}

void waitUntil(int64_t counter) {
    const int64_t frequency = performanceFrequency();
    const int64_t left = counter - performanceCounter();  // one reading for every conversion
    if (left <= 0 || frequency <= 0) return;
    // `left` in units of 1/`per` s, rounded up (waking a little late costs nothing, early would
    // only wait again); whole seconds and the rest apart, so the product never overflows.
    const auto inUnits = [&](int64_t per) { return left / frequency * per + (left % frequency * per + frequency - 1) / frequency; };
    if (loopWaits.timer) {
        LARGE_INTEGER due;
        due.QuadPart = -inUnits(10000000);  // 100 ns units; negative: relative to now
        if (SetWaitableTimer(loopWaits.timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(loopWaits.timer, INFINITE);
            return;
        }
    }
    Sleep(static_cast<DWORD>(inUnits(1000)));
}

}  // namespace platform

// [SECTION] Player (app/PlayerMessages.h)

void playerStatus(int64_t, bool, bool) {}  // no control bar to show it
