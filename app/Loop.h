// One idle pass of the frame loop, shared by the demo's loop and the capture tool; steps of the
// show that are only run, with no GL call, for the frames nobody sees.
#pragma once

#include <cstdint>

// Runs the timeline (while the window is active), the Escape check, the flicker draw, the
// wrap of frameCounterA, glFlush and `present`, then applies a flicker. Returns false when
// the loop must end (Escape seen in keyDown, or the timeline returned 0).
bool idlePass(void (*present)());

// One step of the show at `demoTime`. A `drawn` step is the idle pass with `present` as its
// present. A step that is not drawn is only run: the same pass with the timeline only run
// (runTimelineFrame) and no flush or present, so it makes no GL call at all, while the show's
// state, its random sequence and every value it carries move exactly as for a drawn step. The
// first drawn step after steps that were only run first loads the GL state they left behind
// (catchUpGLState). While the GL context is lost, a drawn step is only run and presented (see
// setGLContextLost). Returns idlePass's answer.
bool runStep(float demoTime, bool drawn, void (*present)());

// Step `step` of the show as a viewer who lets it play sees it, only run: demoTime from the
// step (stepTime), the window active and Escape up whatever the key table says, no GL call.
// For putting the show at a moment without playing up to it (ShowSeeker).
void runShowStep(int64_t step);

// Whether the drawn steps from the next one on are rasterised in full (the default) or through
// a one-pixel scissor, for a run that looks at few of its pictures but presents them all (test
// pages): every GL call of a full frame is made, almost nothing is rasterised. The picture of a
// full frame never depends on the frames before it: each frame starts by clearing the whole
// colour and depth buffers, and the show never reads pixels back nor sets the scissor itself.
void drawFramesInFull(bool inFull);

// Whether the GL context is lost (the web page's WebGL context, which a browser may take away
// and give back). While it is, runStep makes no GL call: a drawn step is only run, then
// presented all the same (the present paces the frames; it shows nothing new). Once it is back
// and restoreGLState (app/Shell.h) has set it up as start-up left it, the next drawn step first
// loads what the steps since the last drawn one left behind, as after steps only run.
void setGLContextLost(bool lost);
