// The frame loop's own account of a run, which the programs write on standard error at their
// end when VESPERINE_FRAME_RATE is set: frames presented, seconds since the show started, steps
// run and given up, and the loop's mode ("paced" or "free run").
#pragma once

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
