// Pieces shared by the timeline's early segments (Timeline.cpp) and its late segments with the
// tunnel (LateSegments.cpp): quad shapes, the random fraction, perspectives, counter steps.
#pragma once

#include "demo/Overlays.h"
#include "demo/Timeline.h"

#include <cstdint>

namespace timeline {

// Quad shapes in overlay screen space, corners in drawing order (all clockwise on screen).
extern const Quad fullScreenQuad;  // (0,1) (1,1) (1,0) (0,0)
extern const Quad bandQuad;        // the lower 40 % of the screen, reaching 5 % below it
extern const Quad longBandQuad;    // the band, three screens wide
extern const Quad wideQuad;        // four screens wide, centred on the left edge

// The inset quad for picture q: corners 1 and 3 move in by w / 4, corners 2 and 4 by w / 6.
Quad insetQuad(float w);

// The drawers of the frame being made: timelineDrawers when it is drawn; when it is only run,
// ones that make no GL call and leave behind only what the real ones leave in showState.
const TimelineDrawers& drawers();
// Whether the frame being made is drawn (GL calls allowed) or only run.
bool drawingFrame();

// The next value of the shared random sequence as a fraction from 0 to 1 (one draw).
float randomFraction();

// A scroll offset that follows pulse: pulse - (pulseMinus - 0.3) + uTerm, summed term by term
// in this order: the u term, then pulse less 0.8 or 0.5, then 0.3.
float pulseOffset(float uTerm, float pulseMinus);

// Selects the projection matrix, loads gluPerspective(angle, width / height, 1, 3500) with the
// launch size, then selects the modelview matrix and loads the identity; records the angle in
// showState.perspectiveAngle. On a frame that is only run, records the angle alone.
void setPerspective(float angleDegrees);

// counter + delta, held at the ends of the 32-bit range instead of overflowing.
int32_t offsetFrame(int32_t counter, int64_t delta);
inline void stepCounter(int32_t& counter, int64_t delta) { counter = offsetFrame(counter, delta); }

// Bodies of the late segments, t being this frame's demoTime.
void drawSegment8(float t);
void drawSegment9();
void drawSegment10();
void drawSegment11();

// 23 rings of two textured squares (texture 116) with the depth test on; turns the depth test
// off again and leaves the modelview matrix holding the last square's transform.
void drawTunnel();

}  // namespace timeline
