// The idle pass of the frame loop: timeline, Escape check, flicker, wrap, present; steps that
// are only run, without a GL call.
#include "app/Loop.h"

#include "base/Globals.h"
#include "demo/ShowTime.h"
#include "demo/Timeline.h"
#include "scene/Scene.h"

#include <GL/gl.h>

namespace {

// What the current GL context holds beside the show's state. A thread has one current context
// (the window's, or the capture's offscreen one) and the steps draw to whichever it is, so
// there is one record, kept by the steps and by setGLContextLost alone.
struct ContextRecord {
    bool behind = false;  // its GL state is not the show's (steps only run, a state put back)
    bool lost = false;    // taken away: no GL call at all until it is given back
};
ContextRecord context;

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

bool runStep(float demoTime, bool drawn, void (*present)(), bool inFull) {
    showState.demoTime = demoTime;
    if (!drawn || context.lost) {
        context.behind = true;
        // A drawn step of a lost context is still presented: the present is what paces the
        // frames (and moves a stepped clock on); it shows nothing new.
        return pass(false, drawn ? present : nullptr, false);
    }
    if (context.behind) {
        catchUpGLState();
        context.behind = false;
    }
    rasterise(inFull);
    return pass(true, present, false);
}

void runStepAsPlayed(int64_t step) {
    showState.demoTime = stepTime(step);
    context.behind = true;
    pass(false, nullptr, true);
}

void putShowAt(const ShowState& state) {
    showState = state;
    context.behind = true;
}

void setGLContextLost(bool lost) {
    context.lost = lost;
    // A context given back holds start-up's state, not the last drawn step's.
    if (!lost) context.behind = true;
}
