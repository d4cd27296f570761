// Progress of a long capture on standard error: a bar redrawn in place on a terminal, or a
// plain line every half minute when standard error is a file or a pipe (logs of long runs).
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    explicit ProgressBar(int64_t totalFrames);
    // Frames done so far; redraws at most a few times a second (on a terminal).
    void update(int64_t framesDone);
    // Clears the bar's line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    bool terminal_;
    Clock::time_point started_, lastDrawn_;
};
