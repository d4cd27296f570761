// The idle pass of the frame loop: timeline, Escape check, flicker, wrap, present; steps that
// are only run, without a GL call.
#include "app/Loop.h"

#include "app/ShowClock.h"
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "demo/Timeline.h"
#include "scene/Scene.h"

#include <GL/gl.h>

namespace {

bool framesInFull = true;  // drawFramesInFull's choice, for the steps that are drawn
bool glBehind = false;     // steps were only run since the last drawn one
bool glLost = false;       // setGLContextLost's: no GL call at all

// Set on every drawn step, never remembered: each GL context starts without a scissor.
void rasterise(bool inFull) {
    if (inFull) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
}

// The idle pass, drawn (timeline drawn, flush, present) or only run (no GL call; presented
// when there is a `present`). `asPlayed` takes the window as active and Escape as up.
bool pass(bool drawn, void (*present)(), bool asPlayed) {
    if ((windowActive || asPlayed) && (drawn ? drawTimelineFrame() : runTimelineFrame()) == 0) return false;
    if (keyDown[27] && !asPlayed) return false;

    // States 3 and 4 draw no flicker value at all, so the random sequence does not advance.
    bool flicker = false;
    if (showState.timelineState != 3 && showState.timelineState != 4) flicker = vesperine::rand() % 200 > 190;

    // The wrap always uses sceneAmorp's range, whichever scene counter A drives.
    if (showState.frameCounterA <= sceneAmorp.firstFrame) showState.frameCounterA = sceneAmorp.lastFrame;

    if (drawn) glFlush();
    if (present) present();

    if (flicker) showState.frameCounterA = 0;
    return true;
}

}  // namespace

bool idlePass(void (*present)()) { return pass(true, present, false); }

bool runStep(float demoTime, bool drawn, void (*present)()) {
    showState.demoTime = demoTime;
    if (!drawn || glLost) {
        glBehind = true;
        // A drawn step of a lost context is still presented: the present is what paces the
        // frames (and moves a stepped clock on); it shows nothing new.
        return pass(false, drawn ? present : nullptr, false);
    }
    if (glBehind) {
        catchUpGLState();
        glBehind = false;
    }
    rasterise(framesInFull);
    return idlePass(present);
}

void runShowStep(int64_t step) {
    showState.demoTime = stepTime(step);
    glBehind = true;
    pass(false, nullptr, true);
}

void drawFramesInFull(bool inFull) { framesInFull = inFull; }

void setGLContextLost(bool lost) {
    glLost = lost;
    // A context given back holds start-up's state, not the last drawn step's.
    if (!lost) glBehind = true;
}
