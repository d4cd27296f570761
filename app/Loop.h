// One idle pass of the frame loop, shared by the demo's loop and the capture tool.
#pragma once

// Runs the timeline (while the window is active), the Escape check, the flicker draw, the
// wrap of frameCounterA, glFlush and `present`, then applies a flicker. Returns false when
// the loop must end (Escape seen in keyDown, or the timeline returned 0).
bool idlePass(void (*present)());
