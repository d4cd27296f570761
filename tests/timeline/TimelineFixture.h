// Shared set-up of the timeline tests: a GL context, the start values of every shared variable,
// known frame ranges on the four scenes, and a recorder that stands in for the renderers and
// overlays so a test can read the calls one frame made.
#pragma once

#include "demo/Timeline.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// One drawing call as the recorder saw it. `text` names the operation and every argument
// except the scroll offset, e.g. "scene atunne 219 cam1 tex112 a0.5 @45" (the last field is
// the vertical field of view of the projection current at the call, in whole degrees).
struct RecordedCall {
    std::string text;
    float alpha = 0.0f;
    float offset = 0.0f;
};

// The 32-bit state that the shared sequence must hold so that its next draws give `wanted`
// (checked in order by `accept`); searched from seed 1 upwards.
uint32_t seedWhere(bool (*accept)(const int* draws), int drawCount);

// The value of the n-th draw (1 = next) from the sequence state `seed`.
int drawAfter(uint32_t seed, int n);

class TimelineTest : public ::testing::Test {
protected:
    // Frame ranges given to the scenes: amorp 10..110, atunne 20..220, cubes 30..330,
    // flow 40..440; counters A, B, C start at 1000, 2000, 3000.
    void SetUp() override;
    void TearDown() override;

    // Runs one frame at demoTime t with the recorder in place; returns drawTimelineFrame's result.
    int frame(float t);
    // The calls of the last frame, optionally without the animation re-applies.
    std::vector<std::string> texts(bool withApplies = true) const;
    // Calls of the last frame whose text starts with `prefix`.
    std::vector<RecordedCall> callsStartingWith(const std::string& prefix) const;
    // Random draws taken by the last frame (the recorder's jittered quads take three, as the
    // real overlay does).
    int drawsLastFrame() const { return draws_; }

    TestGLContext gl_{32, 32};

private:
    int draws_ = 0;
};
