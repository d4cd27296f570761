// The show clock: the show moves on in steps of 1/60 s of wall clock, whatever the display's
// refresh rate or the machine's speed. Step n is one pass of the frame loop's idle work seen at
// demoTime = n / 60, so every display shows frames of one and the same 60-step show.
#pragma once

#include "demo/ShowTime.h"

#include <cstdint>

// The steps one pass of the player runs: first to last, in order; only the last is drawn.
struct StepRun {
    int64_t first = 0;
    int64_t last = -1;
    int64_t givenUp = 0;  // steps passed over before `first`, their time long gone
    bool empty() const { return last < first; }
};

// What the player has run so far. Each pass takes the steps for the display frame it makes, by
// the time that frame will be seen. A pass catches up at most `maxStepsPerPass` of them: when more
// are due (the machine stalled, the window was dragged, the page was hidden), the earlier ones
// are passed over (StepRun::givenUp), so the show stays with the wall clock and the soundtrack
// instead of drifting behind it; the player then seeks the show to the first step run, so its
// state is the played show's (ShowPlayer::take).
//
// How a frame's step is picked: a display frame shows the step after the one
// the frame before showed, advanced by the display's period in steps (rounded: one at 60 Hz, two
// at 30, none or one at 144), for as long as the frame's time stays within a quarter of a step
// of that step's own time (from a quarter before its start to a quarter after its end). Only
// when the frame's time leaves that band does the frame take the step due by the clock
// instead; a pass that draws nothing ends the band, and the one after it takes the step due. A
// clock read a little late, or a step boundary that sits right on the display's frames, then
// never makes one frame find no new step and the next two: a display off 60 Hz (59.94, 60.02)
// slides across the steps, and at each crossing it skips (or repeats) exactly one step, once.
class ShowClock {
public:
    // 12 steps, a fifth of a second: a machine that draws five frames a second or more runs
    // every step; running more than that one by one would only make the next frame later.
    static constexpr int64_t maxStepsPerPass = 12;
    // How far a frame's time may lie outside the step the display's pace gives it, in steps.
    static constexpr double slack = 0.25;

    explicit ShowClock(int64_t frequency) : frequency_(frequency) {}

    // The steps for a display frame seen `elapsed` ticks after the start that have not run yet,
    // now counted as run; none after `lastAllowed`, which wait for a later pass. A clock without
    // a frequency gives one step per pass, so the show still moves.
    StepRun take(int64_t elapsed, int64_t lastAllowed = INT64_MAX);

    // From now on `step` is the next step, due `elapsed` ticks after the start, and the steps
    // after it follow 60 a second from there: a seek, a resume after a pause, a loop's wrap.
    void restartAt(int64_t step, int64_t elapsed);

    int64_t nextStep() const { return next_; }
    // The tick count, counted from the start, at which the next step is due.
    int64_t nextStepDueAt() const { return stepDueAt(next_); }
    // The tick count, counted from the start, at which `step` is due on the clock as it runs.
    int64_t stepDueAt(int64_t step) const { return origin_ + ::stepDueAt(step, frequency_); }
    int64_t stepsGivenUp() const { return givenUp_; }

private:
    // `elapsed` in steps after the origin.
    double position(int64_t elapsed) const;
    // The last step for a frame at `elapsed`: the band rule or the clock's.
    int64_t pick(int64_t elapsed) const;

    int64_t frequency_;
    int64_t origin_ = 0;  // ticks after the start at which step 0 is (or would have been) due
    int64_t next_ = 0;
    int64_t givenUp_ = 0;
    bool paced_ = false;         // the last pass drew a frame (not since the start or a restart)
    double lastPosition_ = 0.0;  // that frame's time, in steps after the origin
    int64_t lastShown_ = -1;     // the step the display shows
};
