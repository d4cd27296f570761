// The timeline: one complete frame per call, the segment picked by demoTime through ten cues,
// everything inside a segment stepped per drawn frame.
#pragma once

#include "demo/Overlays.h"

#include <cstdint>

class Scene;
class Animation;

// Draws one frame into the back buffer; returns 1 on every call. Reads demoTime once, runs the
// cues, the random flashes and the body of segment timelineState, and advances effectClock.
// Leaves the modelview matrix selected, as it found it, and the depth test off.
int drawTimelineFrame();

// The same frame, only run: every value drawTimelineFrame leaves in showState (the random
// sequence included) moves exactly as it would, and no GL call is made. Returns 1.
int runTimelineFrame();

// Loads the projection that the frames since the last drawn one would have left in GL
// (showState.perspectiveAngle): the one piece of GL state a frame takes from the frames before
// it. Called before the first drawn frame after frames that were only run.
void catchUpGLState();

// The segment (timelineState) that the next frame draws when its demoTime is `t`: the state
// the cues leave, which is the current one when no cue's window holds t. Changes nothing.
int32_t cuedSegment(float t);

// The segment that a cue whose window holds `t` moves the show to (the last such cue's), or 0
// when no cue's window holds t.
int32_t segmentCuedAt(float t);

// The operations the timeline draws and re-applies animations through. They point at the
// renderers, the overlays, the tunnel and Animation::applyTo; a test or the capture tool may
// point them elsewhere to watch (or mask) the calls a frame makes, and must put
// defaultTimelineDrawers back afterwards. A frame that is only run draws through none of them;
// it re-applies animations through applyAnimation all the same, as it draws nothing.
struct TimelineDrawers {
    void (*scene)(Scene& scene, int32_t frame, int32_t camera, uint32_t texture, float alpha);
    void (*mappedObject)(Scene& scene, int32_t frame, float alpha);
    void (*pictureQuad)(uint32_t texture, float alpha, const Quad& quad, bool jitter);
    void (*maskedPicture)(uint32_t picture, uint32_t mask, float alpha, const Quad& quad,
                          float scrollOffset, ScrollAxis axis);
    void (*scrolledPictureDim)(uint32_t texture, float alpha, const Quad& quad,
                               float scrollOffset, ScrollAxis axis);
    void (*scrolledPictureBright)(uint32_t texture, float alpha, const Quad& quad,
                                  float scrollOffset, ScrollAxis axis);
    void (*wobbleLayers)(uint32_t texture, float alpha);
    void (*tunnel)();
    void (*applyAnimation)(const Animation& animation, Scene& scene);
};

extern const TimelineDrawers defaultTimelineDrawers;
extern TimelineDrawers timelineDrawers;
