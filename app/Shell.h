// The application shell: entry, start-up dialog, the GL window and its teardown, the window
// procedure and the frame loop, written once over the platform layer.
#pragma once

#include "app/ShellOptions.h"
#include "base/Platform.h"
#include "demo/Demo.h"

#include <cstdint>

// `startup` is the demo start-up of step 10 (ShellOptions::startup).
bool createGLWindow(const char* title, int width, int height, int colorBits, bool fullscreen,
                    int (*startup)() = startDemo);
void killGLWindow();
void resizeGLScene(int width, int height);
platform::Result GLWindowProc(platform::Handle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam);
intptr_t StartupDialogProc(platform::Handle dialog, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);

// The process entry after the backend's own start: dialog, music, window, loop, teardown.
// Returns the process exit code.
int WinMain(const ShellOptions& options = ShellOptions());

// The start-up steps after the window: projection from the launch size, back-face culling
// with clockwise front faces, and frameCounterA/B seeded from sceneAmorp and sceneAtunne.
void setStartupView();

// A GL context that has lost everything (a lost WebGL context given back) set up again as
// start-up left it: the show's textures uploaded again and the GL state of startDemo and
// setStartupView set again (restoreDemoGL); the show's state is left alone, so the projection
// of the step due comes with the next drawn step (setGLContextLost, app/Loop.h). Needs the
// context current.
void restoreGLState();

// The frame loop: one message per pass, and when the queue is empty, the show's steps (see
// app/ShowClock.h): every step due by the wall clock, the last one drawn and presented, the
// others only run; with none due it waits. Unpaced (`options.paced` false), the unpaced loop
// instead: the clock read on every pass, one step per pass at that time, no wait. Returns the
// quit message's code, or 0 when a step ends the loop (Escape seen in keyDown).
int runFrameLoop(const ShellOptions& options = ShellOptions());
