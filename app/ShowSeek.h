// Any moment of the show at once. The show is deterministic step by step and its whole state is
// showState, so the state before any step is a kept state plus the few steps after it, run
// without a GL call (runStepAsPlayed).
#pragma once

#include "demo/SegmentRuns.h"
#include "demo/ShowState.h"
#include "demo/ShowTime.h"

#include <cstdint>
#include <vector>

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
