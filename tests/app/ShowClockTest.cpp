// The show clock's arithmetic: which step is due when, exactly, on clocks of any frequency, and
// how one pass bounds what it catches up.
#include "app/ShowClock.h"
#include "tests/support/Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

TEST(ShowClock, StepsFallDueAtWholeSixtiethsOfASecond) {
    const struct {
        int64_t elapsed, frequency, lastDue;
    } cases[] = {
        {-1, 60, -1},                        // before the start, nothing
        {0, 60, 0},                          // step 0 at once
        {59, 60, 59},         {60, 60, 60},  // one tick a step
        {1, 30, 2},                          // a 30 Hz clock: two steps a tick
        {49, 144, 20},        {48, 144, 20}, {47, 144, 19},  // 144 Hz: a step at every 2.4 ticks
        {16666666, 1000000000, 0},           // a nanosecond before 1/60 s
        {16666667, 1000000000, 1},
        {9999999999, 1000000000, 599},       // the last nanosecond of ten seconds
        {3600000000000LL * 24 * 365 * 10, 1000000000, 60LL * 3600 * 24 * 365 * 10},  // ten years
        {100, 0, -1},                        // no frequency, no clock
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lastStepDue(c.elapsed, c.frequency), c.lastDue) << c.elapsed << " ticks at " << c.frequency << " Hz";
        if (c.frequency > 0 && c.lastDue >= 0) {
            // The step falls due exactly when the clock reaches stepDueAt, not a tick before.
            EXPECT_LE(stepDueAt(c.lastDue, c.frequency), c.elapsed);
            EXPECT_GT(stepDueAt(c.lastDue + 1, c.frequency), c.elapsed);
        }
    }
    EXPECT_EQ(stepTime(90), 1.5f);
    EXPECT_EQ(stepTime(1), static_cast<float>(1.0 / 60.0));
}

TEST(ShowClock, APassRunsWhatFellDueAndCatchesUpAtMostTwelve) {
    ShowClock clock(60);  // one tick a step, to keep the counts plain
    const struct {
        int64_t elapsed, first, last, givenUp;
    } passes[] = {
        {0, 0, 0, 0},     // step 0 at once
        {0, 1, 0, 0},     // nothing new
        {3, 1, 3, 0},     // three due: all run, the last drawn
        {15, 4, 15, 0},   // exactly twelve: all run
        {40, 29, 40, 13}, // 25 due: the first 13 are given up
        {41, 41, 41, 0},
    };
    int64_t givenUp = 0;
    for (const auto& p : passes) {
        const StepRun run = clock.take(p.elapsed);
        givenUp += p.givenUp;
        EXPECT_EQ(run.first, p.first) << "at " << p.elapsed;
        EXPECT_EQ(run.last, p.last) << "at " << p.elapsed;
        EXPECT_EQ(run.givenUp, p.givenUp) << "at " << p.elapsed;
        EXPECT_EQ(clock.stepsGivenUp(), givenUp);
        EXPECT_EQ(clock.nextStep(), p.elapsed + 1);
    }
    EXPECT_EQ(clock.nextStepDueAt(), 42);

    // A counter without a frequency still moves the show, one step a pass.
    ShowClock none(0);
    EXPECT_EQ(none.take(0).last, 0);
    EXPECT_EQ(none.take(0).last, 1);
}

// Frames on a display of `hz` (tests/support/Display.h), the first `phase` of a frame period after
// the clock's start, each frame's time read up to `maxDelayMs` late (a callback that runs late, a
// clock read after the swap), plus the time the previous pass spent on the steps it only ran. Over a minute of
// frames: the frames that found no new step, the steps no frame showed, and how far the shown
// step ever lay from the one due at the frame's own time.
struct DisplayRun {
    int64_t frames = 0, withoutNewStep = 0, skipped = 0, stepsDue = 0;
    int64_t worstDrift = 0;
};

DisplayRun showOn(double hz, double phase, double maxDelayMs) {
    constexpr int64_t ns = 1000000000;
    constexpr double onlyRunCostMs = 0.3;  // a step that is only run still takes a little time
    ShowClock clock(ns);
    Display display(hz, phase, maxDelayMs / 1000, static_cast<uint32_t>(hz * 1000 + phase * 100 + maxDelayMs));
    DisplayRun r;
    int64_t shown = -1, onlyRun = 0;
    for (int64_t k = 0; display.refreshTime(k) < 60.0; ++k) {
        const double seen = display.refreshTime(k);  // seconds
        const double read = seen + display.lateness() + onlyRunCostMs * static_cast<double>(onlyRun) / 1000.0;
        const StepRun run = clock.take(static_cast<int64_t>(std::llround(read * ns)));
        onlyRun = run.empty() ? 0 : run.last - run.first;
        const int64_t now = run.empty() ? shown : run.last;
        if (k > 0) {
            if (now == shown) ++r.withoutNewStep;
            if (now > shown + 1) r.skipped += now - shown - 1;
        }
        const int64_t due = lastStepDue(static_cast<int64_t>(std::llround(seen * ns)), ns);
        r.worstDrift = std::max<int64_t>(r.worstDrift, now > due ? now - due : due - now);
        shown = now;
        ++r.frames;
        r.stepsDue = due + 1;
    }
    return r;
}

// Each display frame shows the step after the last one shown, but for what its rate forces: a
// display above 60 Hz repeats a step on the frames it has more than steps, one below 60 Hz skips
// the steps it has fewer frames for, once per crossing and never in bursts. The clock read late
// by up to 2 ms, the clock's start anywhere in the display's frame, on it exactly too (where a
// frame's step picked by the clock alone judders: the frames on the step grid, every display
// near 60 Hz read with any delay).
TEST(ShowClock, EveryDisplayShowsTheNextStepOnEveryFrameButForWhatItsRateForces) {
    const double rates[] = {59.94, 60.0, 60.02, 75.0, 120.0, 144.0};
    const double phases[] = {0.0, 0.25, 0.5, 0.999};
    const double delays[] = {0.0, 1.0, 2.0};
    for (const double hz : rates) {
        for (const double phase : phases) {
            for (const double delayMs : delays) {
                const std::string name = std::to_string(hz) + " Hz, start at " + std::to_string(phase) +
                                         " of a frame, read up to " + std::to_string(delayMs) + " ms late";
                SCOPED_TRACE(name);
                const DisplayRun r = showOn(hz, phase, delayMs);
                // What the rate forces over the minute, give or take the frame at either end.
                const int64_t forcedRepeats = std::max<int64_t>(0, r.frames - r.stepsDue);
                const int64_t forcedSkips = std::max<int64_t>(0, r.stepsDue - r.frames);
                EXPECT_LE(r.withoutNewStep, forcedRepeats + 1);
                EXPECT_LE(r.skipped, forcedSkips + 1);
                EXPECT_LE(r.worstDrift, 1) << "the show drifted from the clock";
            }
        }
    }
}

}  // namespace
