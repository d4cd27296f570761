// One idle pass of the frame loop, shared by the demo's loop and the capture tool, and how a
// stepped run (capture, test pages) passes over frames whose picture nobody looks at.
#pragma once

// Runs the timeline (while the window is active), the Escape check, the flicker draw, the
// wrap of frameCounterA, glFlush and `present`, then applies a flicker. Returns false when
// the loop must end (Escape seen in keyDown, or the timeline returned 0).
bool idlePass(void (*present)());

// One step of the show at `demoTime`: the idle pass, with `present` as its present when the
// step is `drawn`. A step that is not drawn is only run (see below) and presents nothing: the
// players run the steps a display never shows this way, and the capture the frames it writes
// nowhere. Returns idlePass's answer.
bool runStep(float demoTime, bool drawn, void (*present)());

// Whether the steps drawn from the next one on are rasterised in full (the default) or only
// run, for a run that looks at few of its pictures (tests). A step that is only run makes every
// GL call a full one makes, through a one-pixel scissor: the show's state, its random sequence
// and every value it computes are a full step's, but almost nothing is rasterised. The picture of a full frame never depends on the frames before
// it: each frame starts by clearing the whole colour and depth buffers, and the show never
// reads pixels back nor sets the scissor itself.
void drawFramesInFull(bool inFull);
