// Any moment of the show at once. The show is deterministic step by step and its whole state is
// showState, so the state before any step is a kept state plus the few steps after it, run
// without a GL call (runShowStep).
#pragma once

#include "demo/ShowState.h"

#include <cstdint>
#include <vector>

// The show's length in steps: its soundtrack's 241.8 s, rounded up to whole seconds. Seeks
// reach the steps before it; the show itself plays on past it in its last segment.
constexpr int64_t showLengthSteps = 242 * 60;

// A stretch of the show played from its start in which it stays in one segment (timelineState).
// The cues pick the segment by time alone, so the stretches are fixed; segments 10 and 11 are
// short, and the show goes back to segment 9 after each.
struct SegmentRun {
    int64_t start;    // its first step
    int64_t end;      // the step after its last; showLengthSteps for the last stretch
    int32_t segment;  // 1 to 11
};

// Every stretch, in order, from step 0 to showLengthSteps.
const std::vector<SegmentRun>& segmentRuns();
// The stretch that step `step` lies in (steps past the show lie in the last one).
const SegmentRun& segmentRunOf(int64_t step);
// The first step of segment `segment` (1 to 11): the start of its first stretch. -1 for any
// other number.
int64_t segmentStartStep(int32_t segment);

class ShowSeeker {
public:
    // A state is kept every second of show.
    static constexpr int64_t keptEvery = 60;

    // `start` is the state before step 0, as the start-up leaves showState.
    explicit ShowSeeker(const ShowState& start) : kept_{start} {}

    // Puts showState where a show played from its start has it before step `step` (steps 0 to
    // step - 1 run): the nearest kept state at or before it, then the steps between, only run.
    // States not kept yet are kept on the way, so a seek costs at most a second of steps once
    // the show has been gone through. False, with showState untouched, for a step outside
    // 0 to showLengthSteps - 1.
    bool seek(int64_t step);
    // The same for any step from 0 on, the show's steps after its end too (it plays on in its
    // last segment): the player's catch-up after a stall, which may end anywhere. False, with
    // showState untouched, for a negative step.
    bool reach(int64_t step);

private:
    std::vector<ShowState> kept_;  // kept_[k]: the state before step k x keptEvery
};
