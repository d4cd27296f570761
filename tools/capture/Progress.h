// The progress bar of a long capture, on standard error when that is a terminal.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    // Shows nothing unless standard error is a terminal.
    explicit ProgressBar(int64_t totalFrames);
    // Frames done so far; redraws at most a few times a second.
    void update(int64_t framesDone);
    // Clears the bar's line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    int64_t total_;
    bool visible_;
    Clock::time_point started_, lastDrawn_;
};
