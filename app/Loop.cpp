// The idle pass of the frame loop: timeline, Escape check, flicker, wrap, present; frames
// that are run without being rasterised.
#include "app/Loop.h"

#include "base/Globals.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "scene/Scene.h"

#include <GL/gl.h>

bool idlePass(void (*present)()) {
    if (windowActive && drawTimelineFrame() == 0) return false;
    if (keyDown[27]) return false;

    // States 3 and 4 draw no flicker value at all, so the random sequence does not advance.
    bool flicker = false;
    if (showState.timelineState != 3 && showState.timelineState != 4) flicker = vesperine::rand() % 200 > 190;

    // The wrap always uses sceneAmorp's range, whichever scene counter A drives.
    if (showState.frameCounterA <= sceneAmorp.firstFrame) showState.frameCounterA = sceneAmorp.lastFrame;

    glFlush();
    present();

    if (flicker) showState.frameCounterA = 0;
    return true;
}

namespace {

bool framesInFull = true;  // drawFramesInFull's choice, for the steps that are drawn

// Set on every step, never remembered: each GL context starts without a scissor.
void rasterise(bool inFull) {
    if (inFull) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
}

void presentNothing() {}

}  // namespace

bool runStep(float demoTime, bool drawn, void (*present)()) {
    rasterise(drawn && framesInFull);
    showState.demoTime = demoTime;
    return idlePass(drawn ? present : presentNothing);
}

void drawFramesInFull(bool inFull) { framesInFull = inFull; }
