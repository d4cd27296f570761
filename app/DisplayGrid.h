// The display's refreshes, learnt from the times at which presents return. With vertical sync a
// present returns just after a refresh, late by however long the system takes to wake the
// program: the return times lie on a grid of the display's period, each a little after its
// line. Once the last returns agree on one grid, the pass that follows a present takes that
// refresh's own time as its frame's time, and the wake-up's jitter no longer decides which step
// the frame shows. Where they do not agree (no vertical sync, a display changing its mode, a
// machine too busy to keep its frames), the frame's time stays the clock's reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class DisplayGrid {
public:
    // Presents the grid is learnt from: a second at 60 Hz.
    static constexpr size_t samples = 64;

    // On a clock of `frequency` ticks a second.
    explicit DisplayGrid(int64_t frequency) : frequency_(frequency) {}

    // The time of the frame a pass makes after a present: the present returned at `at` (read
    // in the present itself, before any message is handled), which is learnt, and the pass
    // reads the clock at `now`. The refresh just before `at` when the grid is known and `at`
    // lies within half a period after it (or a hair before it, as the fitted lines may lie),
    // else `now`; never earlier than the time it gave before.
    int64_t frameTimeAfter(int64_t at, int64_t now);

    bool known() const { return known_; }
    // The display's period in ticks, when known().
    double period() const { return period_; }

private:
    struct Grid {
        double period;
        double phase;
        double spread;  // how far after their lines the returns on it lie, in periods
    };
    void fit();
    bool fitWith(double guess, Grid* grid) const;

    int64_t frequency_;
    std::array<int64_t, samples> returns_{};  // the last return times, oldest first
    size_t count_ = 0;
    bool known_ = false;
    double period_ = 0.0;
    double phase_ = 0.0;  // the refreshes lie at phase_ + k * period_ ticks
    int64_t lastTime_ = INT64_MIN;
};
