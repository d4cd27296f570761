// What the web program's entry and its test hooks need from the web backend beyond the
// platform layer.
#pragma once

#include <cstdint>

// Brings in what the page's audio needs; called once, before the shell starts.
void webBackendStart();

// How frames follow each other and what the clock reads. The backend starts with the viewer's
// pace: the next frame at the display's next refresh, the clock at the time of the display
// frame being made (the animation frame's own), in microseconds. A test run puts its own in
// place before the shell starts (WebTestHooks.h).
class FramePace {
public:
    virtual ~FramePace() = default;
    // Frame `frame` (the first is 0) is complete in the width x height back buffer, nothing of
    // it pending; returns when the next frame may be drawn.
    virtual void presented(int64_t frame, int width, int height) = 0;
    // The clock: performanceCounter and performanceFrequency.
    virtual int64_t counter() = 0;
    virtual int64_t frequency() = 0;
    // waitUntil: the program has nothing to draw before the clock reads `until`. Returns when
    // it may look again; the viewer's pace lets the display's next frame go by.
    virtual void wait(int64_t until) = 0;
};

void setFramePace(FramePace& pace);
