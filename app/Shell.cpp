// The application shell over the platform layer: the start-up dialog's procedure, the GL
// window with its eleven set-up steps and its teardown, the window procedure, the frame loop
// and the process entry that ties them together.
//
// [SECTION] Start-up dialog
// [SECTION] GL window: createGLWindow, killGLWindow, resizeGLScene
// [SECTION] Window procedure
// [SECTION] Frame loop and entry
#include "app/Shell.h"

#include "base/DialogIds.h"
#include "base/Globals.h"
#include "app/DisplayGrid.h"
#include "app/Loop.h"
#include "app/PlayerMessages.h"
#include "app/ShowClock.h"
#include "app/ShowPlayer.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "music/Music.h"
#include "scene/Scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

const char* const windowClassName = "OpenGL";

uint32_t lowWord(uintptr_t value) { return static_cast<uint32_t>(value & 0xffffu); }
uint32_t highWord(uintptr_t value) { return static_cast<uint32_t>((value >> 16) & 0xffffu); }

// A set-up step failed: its box, shown after the teardown for the steps that built something.
bool failStep(const char* text, uint32_t icon, bool tearDown) {
    if (tearDown) killGLWindow();
    messageBox(nullptr, text, "ERROR", MB_OK | icon);
    return false;
}

void shutdownError(const char* text) {
    messageBox(nullptr, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION);
}

// What the loop has done, for the report below, and when its last present returned.
struct LoopCounts {
    long long framesPresented = 0;
    long long stepsRun = 0;
    long long stepsGivenUp = 0;  // passed over by a catch-up's seek
    // Read in the present itself: a pass that handles messages first would read it late.
    int64_t presentReturnedAt = 0;
    // The paced loop's last pass that ran steps: the frame's time, in ticks after the start (-1
    // before the first). The steps that fall due after it, while that frame is drawn and the
    // quit message handled, are never run, however long the frame took.
    int64_t lastStepsAt = -1;
};
LoopCounts loopCounts;

void presentFrame() {
    swapBuffers(deviceContext);
    loopCounts.presentReturnedAt = performanceCounter();
    ++loopCounts.framesPresented;
}

double secondsSinceStart() {
    if (clockFrequency <= 0) return 0.0;
    return static_cast<double>(performanceCounter() - clockStart) / static_cast<double>(clockFrequency);
}

// With VESPERINE_FRAME_RATE set in the environment, the run ends with its frame rate and its
// steps on standard error (for the benchmarks that compare builds, and the tests that check the
// pacing from outside); otherwise nothing.
void reportFrameRate(bool paced) {
    // The paced loop's account ends at its last pass that ran steps: every step due by then ran.
    const double seconds = paced && loopCounts.lastStepsAt >= 0 && clockFrequency > 0
                               ? static_cast<double>(loopCounts.lastStepsAt) / static_cast<double>(clockFrequency)
                               : secondsSinceStart();
    if (!std::getenv("VESPERINE_FRAME_RATE") || seconds <= 0.0) return;
    std::fprintf(stderr,
                 "vesperine: %lld frames in %.2f s: %.2f frames per second; %lld steps run, %lld given up (%s)\n",
                 loopCounts.framesPresented, seconds, static_cast<double>(loopCounts.framesPresented) / seconds,
                 loopCounts.stepsRun, loopCounts.stepsGivenUp, paced ? "paced" : "unpaced");
}

// A player's message on standard error, at once: a Windows program's standard error is a file
// or a pipe, which the C library buffers.
void sayPlayerMessage(const std::string& said) {
    std::fprintf(stderr, "vesperine: %s\n", said.c_str());
    std::fflush(stderr);
}

// Takes one pending message: handles it and returns true, or returns false when the queue is
// empty. `quit` is set, with the quit message's code in `exitCode`, when it is WM_QUIT. With a
// `player` (controls on), a key down also goes to it after the window procedure, and a
// command of the page's bar goes to it alone.
bool handleMessage(bool* quit, int* exitCode, ShowPlayer* player = nullptr) {
    Message message;
    if (!peekMessage(&message)) return false;
    if (message.message == WM_QUIT) {
        *quit = true;
        *exitCode = static_cast<int>(message.wParam);
        return true;
    }
    if (message.message == WM_PLAYER) {
        std::string said;
        if (player && !player->command(static_cast<PlayerCommand>(message.wParam), message.lParam,
                                       performanceCounter() - clockStart, &said))
            sayPlayerMessage(said);
        return true;
    }
    translateMessage(message);
    dispatchMessage(message);
    if (player && message.message == WM_KEYDOWN) {
        std::string said;
        if (player->key(message.wParam, keyDown[VK_SHIFT], performanceCounter() - clockStart, &said) &&
            !said.empty())
            sayPlayerMessage(said);
    }
    return true;
}

// A step of the loop, as the options ask it drawn and watched.
bool runLoopStep(const ShellOptions& options, int64_t step, float demoTime, bool drawn) {
    const bool goOn = runStep(demoTime, drawn, presentFrame, !options.drawsInFull || options.drawsInFull());
    ++loopCounts.stepsRun;
    if (options.observeStep) options.observeStep(step, drawn);
    return goOn;
}

// The unpaced loop: the clock on every pass, one step per pass at the clock's own time, as
// often as the machine allows.
int runUnpacedLoop(const ShellOptions& options) {
    bool quit = false;
    int exitCode = 0;
    for (int64_t step = 0;;) {
        // The clock moves on every pass, also on passes that only handle a message.
        const float demoTime = static_cast<float>(secondsSinceStart());
        showState.demoTime = demoTime;
        if (handleMessage(&quit, &exitCode)) {
            if (quit) return exitCode;
            continue;
        }
        if (!runLoopStep(options, step++, demoTime, true)) return 0;
    }
}

void tellPlayerStatus(const ShowPlayer& player) {
    playerStatus(player.shown(), player.paused(), player.looping());
}

// The paced loop: messages first, then every step whose time has come, the last of them drawn
// and presented, the others only run; while none is due it waits for the next. With player
// controls, the viewer may pause, seek and loop it (app/ShowPlayer.h).
//
// A frame's steps are picked by its time: after a present, the display's refresh that the
// present returned at, once the presents' return times show the display's grid
// (app/DisplayGrid.h); else the clock's reading. More steps due than a pass runs (a stall) put
// the show at the step due by a seek (ShowPlayer::take). A minimised window runs no step and
// waits for the message that brings it back; it then goes on at the step due the same way.
int runPacedLoop(const ShellOptions& options) {
    ShowPlayer player(clockFrequency);
    ShowPlayer* const controls = options.controls ? &player : nullptr;
    DisplayGrid display(clockFrequency);
    bool presented = false;  // the last pass that ran steps presented a frame
    bool quit = false;
    int exitCode = 0;
    for (;;) {
        if (handleMessage(&quit, &exitCode, controls)) {
            if (quit) return exitCode;
            if (controls) tellPlayerStatus(player);
            continue;
        }
        if (!windowActive) {
            waitMessage();
            presented = false;
            continue;
        }
        const int64_t now = performanceCounter();
        const int64_t elapsed =
            (presented ? display.frameTimeAfter(loopCounts.presentReturnedAt, now) : now) - clockStart;
        presented = false;
        const StepRun steps = player.take(elapsed);
        loopCounts.stepsGivenUp += steps.givenUp;
        if (steps.empty()) {
            waitUntil(clockStart + player.wakeAt(elapsed));
            continue;
        }
        loopCounts.lastStepsAt = elapsed;
        for (int64_t step = steps.first; step <= steps.last; ++step)
            if (!runLoopStep(options, step, stepTime(step), step == steps.last)) return 0;
        presented = true;
        if (controls) {
            tellPlayerStatus(player);
            const std::string notice = player.takeNotice();
            if (!notice.empty()) sayPlayerMessage(notice);
        }
    }
}

}  // namespace

// [SECTION] Start-up dialog

intptr_t StartupDialogProc(Handle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
    case WM_INITDIALOG:
        checkRadioButton(dialog, IDC_640X480, IDC_1024X768, IDC_640X480);
        return 0;  // the system leaves the keyboard focus where it is
    case WM_CLOSE:
        endDialog(dialog, 0);
        return 1;
    case WM_COMMAND:
        switch (lowWord(wParam)) {
        case IDC_BEGIN_DEMO:
            launchSettings.noSound = isDlgButtonChecked(dialog, IDC_NO_SOUND);
            launchSettings.fullscreen = !isDlgButtonChecked(dialog, IDC_WINDOWED_MODE);
            // In order, so a later match wins; with none checked the size stays as it is.
            if (isDlgButtonChecked(dialog, IDC_640X480)) {
                launchSettings.width = 640;
                launchSettings.height = 480;
            }
            if (isDlgButtonChecked(dialog, IDC_800X600)) {
                launchSettings.width = 800;
                launchSettings.height = 600;
            }
            if (isDlgButtonChecked(dialog, IDC_1024X768)) {
                launchSettings.width = 1024;
                launchSettings.height = 768;
            }
            endDialog(dialog, IDOK);
            break;
        case IDC_ABORT_MISSION:
            endDialog(dialog, IDOK);
            std::exit(0);
        default:
            break;  // IDCANCEL from Escape and the boxes' own notifications: nothing
        }
        return 1;
    default:
        return 0;
    }
}

// [SECTION] GL window: createGLWindow, killGLWindow, resizeGLScene

bool createGLWindow(const char* title, int width, int height, int colorBits, bool fullscreen, int (*startup)()) {
    // 1. The window class.
    launchSettings.fullscreen = fullscreen;
    instanceHandle = moduleHandle();
    if (!registerWindowClass(windowClassName, GLWindowProc))
        return failStep("Failed To Register The Window Class.", MB_ICONEXCLAMATION, false);

    // 2. The display mode: exactly the size asked for, or nothing.
    if (fullscreen && !changeDisplayMode(width, height, colorBits))
        return failStep("Program Will Now Close.", MB_ICONERROR, false);

    // 3. The window: a frameless popup over the whole new mode, or a framed window whose
    //    outer top-left corner sits where a centred client area would begin.
    WindowStyle style = WindowStyle::Overlapped;
    if (fullscreen) {
        showCursor(false);
        style = WindowStyle::Popup;
    }
    const Rect outer = adjustWindowRect(Rect{0, 0, width, height}, style);
    int screenWidth = 0, screenHeight = 0;
    screenSize(&screenWidth, &screenHeight);
    const int x = screenWidth / 2 - width / 2;
    const int y = screenHeight / 2 - height / 2;
    windowHandle = createWindow(windowClassName, title, style, x, y, outer.right - outer.left,
                                outer.bottom - outer.top);
    if (!windowHandle) return failStep("Window Creation Error.", MB_ICONEXCLAMATION, true);

    // 4 to 8. Device context, pixel format, rendering context.
    deviceContext = getDC(windowHandle);
    if (!deviceContext) return failStep("Can't Create A GL Device Context.", MB_ICONEXCLAMATION, true);
    PixelFormatRequest request;
    request.colorBits = colorBits;
    request.depthBits = 16;
    const int format = choosePixelFormat(deviceContext, request);
    if (format == 0) return failStep("Can't Find A Suitable PixelFormat.", MB_ICONEXCLAMATION, true);
    if (!setPixelFormat(deviceContext, format, request))
        return failStep("Can't Set The PixelFormat.", MB_ICONEXCLAMATION, true);
    renderingContext = createGLContext(deviceContext);
    if (!renderingContext) return failStep("Can't Create A GL Rendering Context.", MB_ICONEXCLAMATION, true);
    if (!makeCurrent(deviceContext, renderingContext))
        return failStep("Can't Activate The GL Rendering Context.", MB_ICONEXCLAMATION, true);

    // 9. Show and focus (results ignored), then the viewport and projection.
    showWindow(windowHandle);
    setForegroundWindow(windowHandle);
    setFocus(windowHandle);
    resizeGLScene(width, height);

    // 10. Every asset of the show; the start-up has shown its own box when it fails.
    if (!startup()) return failStep("Initialization Failed.", MB_ICONEXCLAMATION, true);

    // 11. Second 0 of the timeline is now: loading has ended.
    clockFrequency = performanceFrequency();
    clockStart = performanceCounter();
    return true;
}

void killGLWindow() {
    if (!launchSettings.noSound) stopMusic();
    if (launchSettings.fullscreen) {
        restoreDisplayMode();
        showCursor(true);
    }
    if (renderingContext) {
        if (!makeCurrent(nullptr, nullptr)) shutdownError("Release Of DC And RC Failed.");
        if (!deleteGLContext(renderingContext)) shutdownError("Release Rendering Context Failed.");
        renderingContext = nullptr;
    }
    // The handles are cleared whether or not their release worked, so nothing (the error box's
    // owner above all) is ever handed a window or device context that is gone.
    if (deviceContext) {
        if (!releaseDC(windowHandle, deviceContext)) shutdownError("Release Device Context Failed.");
        deviceContext = nullptr;
    }
    if (windowHandle) {
        if (!destroyWindow(windowHandle)) shutdownError("Could Not Release hWnd.");
        windowHandle = nullptr;
    }
    if (!unregisterWindowClass(windowClassName)) {
        shutdownError("Could Not Unregister Class.");
        instanceHandle = nullptr;
    }
}

void resizeGLScene(int width, int height) {
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Always the launch aspect: a resized window stretches the picture.
    gluPerspective(45.0, static_cast<double>(launchSettings.width) / launchSettings.height, 1.0, 3500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    showState.perspectiveAngle = 45.0f;
}

// [SECTION] Window procedure

Result GLWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_ACTIVATE:
        windowActive = highWord(wParam) == 0;  // the high word is the minimised flag
        return 0;
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;  // refused
        break;
    case WM_CLOSE:
        postQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // Virtual-key codes are below 256; anything else would index past the table.
        if (wParam < 256) keyDown[wParam] = true;
        if (wParam == VK_ESCAPE) postQuitMessage(0);
        return 0;
    case WM_KEYUP:
        if (wParam < 256) keyDown[wParam] = false;
        return 0;
    case WM_SIZE:
        resizeGLScene(static_cast<int>(lowWord(static_cast<uintptr_t>(lParam))),
                      static_cast<int>(highWord(static_cast<uintptr_t>(lParam))));
        return 0;
    default:
        break;
    }
    return defWindowProc(window, message, wParam, lParam);
}

// [SECTION] Frame loop and entry

namespace {

// setStartupView's GL state.
void loadStartupView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(launchSettings.width) / launchSettings.height, 1.0, 3500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Front faces are the clockwise ones.
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
}

}  // namespace

void setStartupView() {
    loadStartupView();
    showState.perspectiveAngle = 45.0f;
    showState.frameCounterA = sceneAmorp.lastFrame;
    showState.frameCounterB = sceneAtunne.lastFrame;
}

void restoreGLState() {
    restoreDemoGL();
    loadStartupView();
}

int runFrameLoop(const ShellOptions& options) {
    loopCounts = LoopCounts();
    // Held for the loop's lifetime only, whichever way it ends.
    struct Running {
        Running() { frameLoopRunning(true); }
        ~Running() { frameLoopRunning(false); }
    } running;
    return options.paced ? runPacedLoop(options) : runUnpacedLoop(options);
}

int WinMain(const ShellOptions& options) {
    if (dialogBox(IDD_STARTUP, StartupDialogProc) == 0) return 0;  // closed: nothing else is touched

    if (!launchSettings.noSound) openMusic();
    if (!createGLWindow(demoTitle, launchSettings.width, launchSettings.height, launchSettings.colorBits,
                        launchSettings.fullscreen, options.startup))
        return 0;

    setStartupView();
    // The display's own pace where the driver offers it; the show clock paces the show either
    // way. The unpaced loop keeps whatever the driver does by default.
    if (options.paced) setSwapInterval(1);
    if (!launchSettings.noSound) playMusic();

    const int exitCode = runFrameLoop(options);
    reportFrameRate(options.paced);
    killGLWindow();
    return exitCode;
}
