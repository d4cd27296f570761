// Placeholder timeline: clears the frame.
#include "demo/Timeline.h"

#include "demo/Demo.h"
#include "demo/Overlays.h"

#include <GL/gl.h>

float flashLevel = 1.0f;
float pulse = 0.0f;
float pulseStep = 0.02f;
float fieldOfView = 45.0f;
float fieldOfViewStep = 1.02f;
float spinAngle = 0.0f;

int drawTimelineFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 1;
}

void resetTimelineGlobals() {
    flashLevel = 1.0f;
    pulse = 0.0f;
    pulseStep = 0.02f;
    fieldOfView = 45.0f;
    fieldOfViewStep = 1.02f;
    spinAngle = 0.0f;
    effectClock = -1.0f;
    frameCounterC = 120;
}
