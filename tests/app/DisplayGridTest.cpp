// Learning the display's refreshes from the presents' return times: a frame's time becomes its
// refresh's where the returns lie on one grid, and stays the clock's where they do not.
#include "app/DisplayGrid.h"
#include "tests/support/Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int64_t ticksPerSecond = 1000000000;  // nanoseconds

struct Case {
    std::string name;
    double hz;               // the refresh rate; 0: no vertical sync, presents return whenever
    double lateSeconds;      // a present returns up to this long after its refresh
    int dropEvery = 0;       // every n-th present waits one refresh more (0: none)
    double hzAfter = 0;      // from the 100th present on, this rate (0: unchanged)
    bool learnt;             // the grid is known after 100 presents and again after 200
    bool perStep = false;    // a present for each of the show's steps, at the first refresh after its time
};

TEST(DisplayGrid, AFrameTakesItsRefreshsTimeOnlyWhereThePresentsShowOne) {
    const Case displays[] = {
        {"59.94 Hz, up to 2 ms late", 60000.0 / 1001, 0.002, 0, 0, true},
        {"60 Hz, up to 6 ms late", 60, 0.006, 0, 0, true},
        {"144 Hz, up to 1 ms late", 144, 0.001, 0, 0, true},
        {"60 Hz, every fifth present a refresh late", 60, 0.002, 5, 0, true},
        {"60 Hz changing to 144 Hz", 60, 0.001, 0, 144, true},
        {"144 Hz, a present every second or third refresh", 144, 0.001, 0, 0, true, true},
        {"no vertical sync: a present takes 5 to 12 ms", 0, 0, 0, 0, false},
    };
    for (const Case& d : displays) {
        SCOPED_TRACE(d.name);
        // The display's refreshes (its rate changed for the later presents), the wait for each,
        // and the time the program spends on messages after a present returns: up to 4 ms.
        Display before(d.hz > 0 ? d.hz : 1, 0.123 * d.hz, d.lateSeconds, 7), after(d.hzAfter > 0 ? d.hzAfter : 1, 0, d.lateSeconds, 8);
        Display noSync(1, 0, 0.007, 9), busy(1, 0, 0.004, 10);
        DisplayGrid grid(ticksPerSecond);
        double refresh = 0.123;  // the display's refresh the last present went out at, in seconds
        double at = 0.123;       // the last return
        bool knownAt100 = false, knownAt200 = false;
        int64_t previous = INT64_MIN;
        for (int present = 1; present <= 200; ++present) {
            Display& display = d.hzAfter > 0 && present > 100 ? after : before;
            if (d.hz == 0) {
                at += 0.005 + noSync.lateness();  // a present takes 5 to 12 ms
            } else {
                // The refresh after the one before (two after it for a dropped frame), or with a
                // present for each step, the first refresh after the step's time.
                const double from = d.perStep ? 0.123 + present / 60.0 - 1e-9
                                              : refresh + (d.dropEvery && present % d.dropEvery == 0 ? 1.5 : 0.5) *
                                                              display.period();
                refresh = display.refreshTime(display.refreshAt(from));
                at = refresh + display.lateness();
            }
            // The pass reads the clock after the messages that came meanwhile.
            const int64_t ticks = static_cast<int64_t>(at * ticksPerSecond);
            const int64_t now = ticks + static_cast<int64_t>(busy.lateness() * ticksPerSecond);
            const int64_t time = grid.frameTimeAfter(ticks, now);
            ASSERT_GE(time, previous) << "the frame's time went back";
            previous = time;
            if (present == 100) knownAt100 = grid.known();
            if (present == 200) knownAt200 = grid.known();
            if (!grid.known()) {
                EXPECT_EQ(time, now) << "present " << present << ": without a grid, the clock's reading";
            } else if (d.hz > 0 && (d.hzAfter == 0 || present > 100 + static_cast<int>(DisplayGrid::samples))) {
                const double hz = display.hz();
                // Fitted to returns up to lateSeconds late: within a quarter of that of the refresh
                // (a millisecond at least), well inside the quarter step the show's band allows.
                EXPECT_NEAR(static_cast<double>(time) / ticksPerSecond, refresh, std::max(0.001, d.lateSeconds / 4))
                    << "present " << present << ": its refresh's time";
                const double period = grid.period() / ticksPerSecond * hz;  // in refreshes
                EXPECT_NEAR(period, std::round(period), 0.01) << "a whole number of the display's periods";
            }
        }
        EXPECT_EQ(knownAt100, d.learnt);
        EXPECT_EQ(knownAt200, d.learnt);
    }
}

}  // namespace
