// Process-wide state of the shell: launch settings, input and the frame clock's base. The show's
// own state (demoTime, the timeline's values, the random sequence) is demo/ShowState.h.
#pragma once

#include "base/Platform.h"

#include <cstdint>

struct LaunchSettings {
    int32_t width = 640;       // client width and display width in pixels
    int32_t height = 480;      // client height and display height in pixels
    int32_t colorBits = 16;    // colour depth for the display mode and pixel format; never changed
    bool fullscreen = true;    // full-screen display (true) or a normal window (false)
    bool noSound = false;      // no music call at all; also set by a failed sound initialisation
};

extern LaunchSettings launchSettings;

// The window title and the dialog caption.
extern const char* const demoTitle;  // "Tarnquil : Vesperine"

// The handles the shell holds while its window exists (null otherwise).
extern platform::Handle instanceHandle;
extern platform::Handle windowHandle;      // the demo window; owner of the error box
extern platform::Handle deviceContext;
extern platform::Handle renderingContext;

// Input state, written by the window procedure.
extern bool keyDown[256];  // indexed by Windows virtual-key code; true while the key is down
extern bool windowActive;  // false only while the window is minimised

// Frame clock.
extern int64_t clockFrequency;  // performance-counter ticks per second
extern int64_t clockStart;      // counter value taken when the demo start-up has loaded everything

// Puts every value above back to its start value (tests and tools that run the show twice).
void resetShellGlobals();
