// What a run of the shell is asked to do: the program's options and a test run's hooks.
#pragma once

#include "demo/Demo.h"

#include <cstdint>

// How the shell runs the show, as the program's options (and a test run) ask. The backend's
// entry fills one in and hands it to WinMain, which passes it down to the window and the loop.
struct ShellOptions {
    // true (the default): the show runs in steps of 1/60 s of wall clock (app/ShowClock.h).
    // false (--free-run): one step per pass at the clock's own time, as fast as the machine
    // draws, so the show's motion follows the display's rate.
    bool paced = true;
    // true (--controls natively, the default on the web page): the viewer may pause, seek and
    // loop the paced show with keys (and the page's bar); false: every key but Escape does
    // nothing.
    bool controls = false;
    // The demo start-up that createGLWindow runs at step 10. Tests of the window steps put a
    // stand-in here so they do not need the show's data.
    int (*startup)() = startDemo;
    // Called after every step the frame loop runs, with the step's number (from 0) and whether
    // it was drawn and presented; null for none. The show's state is the step's.
    void (*observeStep)(int64_t step, bool drawn) = nullptr;
    // Whether the next drawn step is rasterised in full (see runStep, app/Loop.h); null: every
    // one is.
    bool (*drawsInFull)() = nullptr;
};
