// The frame loop's own account of a run, which the programs write on standard error at their
// end when VESPERINE_FRAME_RATE is set: frames presented, the seconds of show it covers (paced: up
// to the frame of its last pass that ran steps; unpaced: up to its end), steps run and passed over
// by a catch-up ("given up"), and the loop's mode ("paced" or "unpaced").
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

struct LoopReport {
    long long frames = -1, stepsRun = -1, stepsGivenUp = -1;
    double seconds = 0;
    std::string mode;
};

// The report in a program's output; frames -1 when there is none.
inline LoopReport parseLoopReport(const std::string& output) {
    for (size_t at = output.find("vesperine: "); at != std::string::npos; at = output.find("vesperine: ", at + 1)) {
        LoopReport r;
        char mode[16] = "";
        double rate = 0;
        if (std::sscanf(output.c_str() + at,
                        "vesperine: %lld frames in %lf s: %lf frames per second; %lld steps run, %lld given up (%15[a-z ])",
                        &r.frames, &r.seconds, &rate, &r.stepsRun, &r.stepsGivenUp, mode) == 6) {
            r.mode = mode;
            return r;
        }
    }
    return LoopReport{};
}

// What a run of about five seconds must show: paced, every step due by its last pass run or
// passed over, none ahead of the wall clock, however slow its frames (the report's seconds end at
// that pass, and carry two decimals), at most one frame per step and 61 a second; free, one step
// per frame and none given up.
inline void expectPacing(const LoopReport& r, bool free) {
    EXPECT_GT(r.seconds, 3.0);
    if (free) {
        EXPECT_EQ(r.mode, "unpaced");
        EXPECT_EQ(r.frames, r.stepsRun);
        EXPECT_EQ(r.stepsGivenUp, 0);
        return;
    }
    EXPECT_EQ(r.mode, "paced");
    // Steps 0 to 60 t are due by t; the printed seconds may be 0.005 s off, which is 0.3 steps,
    // and the step on the boundary of the last pass's time may be counted on either side of it:
    // no more than one step ahead of the clock.
    const double stepsDue = 60 * r.seconds + 1, rounding = 60 * 0.005;
    EXPECT_LE(static_cast<double>(r.stepsRun + r.stepsGivenUp), stepsDue + 1 + rounding);
    EXPECT_GE(static_cast<double>(r.stepsRun + r.stepsGivenUp), stepsDue - 3 - rounding);
    EXPECT_LE(r.frames, r.stepsRun);
    EXPECT_LE(r.frames / r.seconds, 61.0);
}
