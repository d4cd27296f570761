// The show's mutable state: every value the frame loop and the timeline carry from one frame to
// the next, each with its start value. There is one, `showState`; a run starts over with
// `showState = ShowState()`, and the capture's trace records a copy of it after every frame.
#pragma once

#include <cstdint>

struct ShowState {
    float demoTime = 0.0f;          // seconds since clockStart, written once per loop pass
    int32_t timelineState = 1;      // segment drawn, 1 to 11; written only by the timeline
    int32_t frameCounterA = 120;    // animation frame numbers stepped by the timeline
    int32_t frameCounterB = 600;
    int32_t frameCounterC = 120;
    float flashLevel = 1.0f;        // opacity of the whitey flash
    float pulse = 0.0f;             // scroll offsets and one scene's opacity
    float pulseStep = 0.02f;
    float fieldOfView = 45.0f;      // degrees
    float fieldOfViewStep = 1.02f;
    float spinAngle = 0.0f;         // tunnel rotation in degrees
    float effectClock = -1.0f;      // clock of the picture effects
    // The field of view, in degrees, that the projection was last loaded with: the one GL state
    // a frame inherits from the frames before it, kept here so a step that makes no GL call
    // still leaves it behind (see catchUpGLState).
    float perspectiveAngle = 45.0f;
    // The shared pseudo-random sequence's 32-bit state, never reseeded: see vesperine::rand.
    uint32_t randState = 1;
};

extern ShowState showState;

namespace vesperine {

// The next draw of the shared pseudo-random sequence: randState = randState * 214013 + 2531011
// (mod 2^32), returning bits 16 to 30, 0 to 32767. Named within the project's namespace so it
// never collides with the C library's rand.
int rand();

}  // namespace vesperine
