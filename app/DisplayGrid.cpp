// Learning the display's refresh grid from the presents' return times.
#include "app/DisplayGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Displays from 20 to 250 Hz, and a present that waits three refreshes on one of them.
constexpr double slowestHz = 20.0 / 3;
constexpr double fastestHz = 250.0;

}  // namespace

int64_t DisplayGrid::frameTimeAfter(int64_t at, int64_t now) {
    if (count_ == samples) std::move(returns_.begin() + 1, returns_.end(), returns_.begin());
    else ++count_;
    returns_[count_ - 1] = at;
    fit();

    int64_t time = now;
    if (known_) {
        // The line the return lies at or after; the fitted lines may lie a hair late (the
        // period's error adds up across the samples), so a return just before one belongs to it.
        const double k = std::floor((static_cast<double>(at) - phase_) / period_ + 0.25);
        const double line = phase_ + k * period_;
        if (static_cast<double>(at) - line <= period_ / 2) time = static_cast<int64_t>(std::llround(line));
    }
    time = std::max(time, lastTime_);
    lastTime_ = time;
    return time;
}

// The grid through the last returns. The median gap between returns spans one, two or three
// refreshes (a display faster than the show gets a present every second or third refresh); of
// the grids that the returns fit, the one they keep closest to (in periods) is the display's:
// the true grid's returns lie within the wake-up's jitter of it, a grid too coarse scatters
// them over its period, and one too fine doubles their distance in periods.
void DisplayGrid::fit() {
    known_ = false;
    if (count_ < samples || frequency_ <= 0) return;
    std::array<int64_t, samples - 1> gaps{};
    for (size_t i = 1; i < samples; ++i) gaps[i - 1] = returns_[i] - returns_[i - 1];
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double median = static_cast<double>(gaps[gaps.size() / 2]);
    double bestSpread = INFINITY;
    for (const int refreshes : {1, 2, 3}) {
        Grid grid;
        if (!fitWith(median / refreshes, &grid) || grid.spread >= bestSpread) continue;
        bestSpread = grid.spread;
        period_ = grid.period;
        phase_ = grid.phase;
        known_ = true;
    }
}

// Fits the grid whose period is about `guess`: each return's refresh, counted from the first by
// the refreshes each gap spans; the period by least squares over the returns that lie on the
// grid, the phase by the earliest of them (a present never returns before its refresh). A return
// lies on the grid when it is within half a period after its line; three quarters of them must.
bool DisplayGrid::fitWith(double guess, Grid* grid) const {
    const double freq = static_cast<double>(frequency_);
    if (guess < freq / fastestHz || guess > freq / slowestHz) return false;
    std::array<double, samples> k{}, t{};
    for (size_t i = 0; i < samples; ++i) {
        t[i] = static_cast<double>(returns_[i] - returns_[0]);
        if (i == 0) continue;
        const double spans = std::round((t[i] - t[i - 1]) / guess);
        if (spans < 1) return false;  // two returns in one refresh: no vertical sync
        k[i] = k[i - 1] + spans;
    }
    std::array<bool, samples> on{};
    on.fill(true);
    double period = guess, earliest = 0, latest = 0;
    for (int round = 0; round < 2; ++round) {
        // Least squares of time on refresh count over the returns on the grid.
        double n = 0, sumK = 0, sumT = 0;
        for (size_t i = 0; i < samples; ++i) {
            if (!on[i]) continue;
            n += 1;
            sumK += k[i];
            sumT += t[i];
        }
        const double meanK = sumK / n, meanT = sumT / n;
        double kk = 0, kt = 0;
        for (size_t i = 0; i < samples; ++i) {
            if (!on[i]) continue;
            kk += (k[i] - meanK) * (k[i] - meanK);
            kt += (k[i] - meanK) * (t[i] - meanT);
        }
        if (kk <= 0) return false;
        period = kt / kk;
        earliest = INFINITY;
        for (size_t i = 0; i < samples; ++i)
            if (on[i]) earliest = std::min(earliest, t[i] - k[i] * period);
        size_t onGrid = 0;
        latest = earliest;
        for (size_t i = 0; i < samples; ++i) {
            const double offset = t[i] - k[i] * period;
            on[i] = offset - earliest <= period / 2;
            if (!on[i]) continue;
            latest = std::max(latest, offset);
            ++onGrid;
        }
        if (onGrid * 4 < samples * 3) return false;
    }
    if (period < freq / fastestHz) return false;
    *grid = Grid{period, static_cast<double>(returns_[0]) + earliest, (latest - earliest) / period};
    return true;
}
