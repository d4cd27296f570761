// The show clock's arithmetic: which step is due when, exactly, on clocks of any frequency, and
// how one pass bounds what it catches up.
#include "app/ShowClock.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
