// The timeline: one complete frame per call, the segment picked by demoTime through ten cues,
// everything inside a segment stepped per drawn frame.
#pragma once

#include <cstdint>

extern float flashLevel;       // opacity of the whitey flash, initially 1.0
extern float pulse;            // scroll offsets and one scene's opacity, initially 0.0
extern float pulseStep;        // initially 0.02
extern float fieldOfView;      // degrees, initially 45.0
extern float fieldOfViewStep;  // initially 1.02
extern float spinAngle;        // tunnel rotation in degrees, initially 0.0

// Draws one frame into the back buffer; returns 1 on every call.
int drawTimelineFrame();

// Puts the timeline's variables (and effectClock, frameCounterC) back to their start values.
void resetTimelineGlobals();
