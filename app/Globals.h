// Process-wide state of the shell: launch settings, input, the frame clock, the values the
// main loop shares with the timeline, and the one shared pseudo-random sequence.
#pragma once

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

// Input state, written by the window procedure.
extern bool keyDown[256];  // indexed by Windows virtual-key code; true while the key is down
extern bool windowActive;  // false only while the window is minimised

// Frame clock.
extern int64_t clockFrequency;  // performance-counter ticks per second
extern int64_t clockStart;      // counter value taken when the demo start-up has loaded everything
extern float demoTime;          // seconds since clockStart, written once per loop pass

// Values shared with the timeline.
extern int32_t timelineState;  // segment drawn, 1 to 11; written only by the timeline
extern int32_t frameCounterA;  // animation frame numbers stepped by the timeline
extern int32_t frameCounterB;

namespace vesperine {

// The shared pseudo-random sequence: a 32-bit state starting at 1, never reseeded. Each draw
// sets state = state * 214013 + 2531011 (mod 2^32) and returns bits 16 to 30, 0 to 32767.
// Named within the project's namespace so it never collides with the C library's rand.
extern uint32_t randState;
int rand();

}  // namespace vesperine

// Puts every value above back to its start value (tests and tools that run the show twice).
void resetShellGlobals();
