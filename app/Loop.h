// A step of the show: one idle pass of the frame loop at a demoTime, drawn or only run (with no
// GL call, for the frames nobody sees). Shared by the demo's loop, the seeker and the capture
// tool.
#pragma once

#include "demo/ShowState.h"

#include <cstdint>

// One step of the show at `demoTime`: the timeline (while the window is active), the Escape
// check, the flicker draw, the wrap of frameCounterA, then for a `drawn` step glFlush and
// `present`, and the flicker. A drawn step goes to GL `inFull`, or through a one-pixel scissor
// for a run that looks at few of its pictures but presents them all (test pages): every GL
// call is made, almost nothing is rasterised. The picture of a full frame never depends on the
// frames before it: each starts by clearing the whole colour and depth buffers, and the show
// never reads pixels back nor sets the scissor itself.
//
// A step that is not drawn is only run: the same pass with the timeline only run
// (runTimelineFrame) and no flush or present, so it makes no GL call at all, while the show's
// state, its random sequence and every value it carries move exactly as for a drawn step. The
// first drawn step after the GL context was left behind (steps only run, a kept state put back,
// a context given back) first loads the GL state the show holds (catchUpGLState). While the
// context is lost, a drawn step is only run, then presented all the same (the present paces the
// frames; it shows nothing new).
//
// Returns false when the loop must end (Escape seen in keyDown, or the timeline returned 0).
bool runStep(float demoTime, bool drawn, void (*present)(), bool inFull = true);

// Step `step` of the show as a viewer who lets it play sees it, only run: demoTime from the
// step (stepTime), the window active and Escape up whatever the key table says, no GL call.
// For putting the show at a moment without playing up to it (ShowSeeker).
void runStepAsPlayed(int64_t step);

// Puts the show at a state kept earlier (showState = state): the GL context is left behind as
// after steps only run.
void putShowAt(const ShowState& state);

// Whether the GL context is lost (the web page's WebGL context, which a browser may take away
// and give back). Once it is back and restoreGLState (app/Shell.h) has set it up as start-up
// left it, the next drawn step first loads what the show's state holds.
void setGLContextLost(bool lost);
