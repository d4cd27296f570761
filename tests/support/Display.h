// A display as the player's tests model it: refreshes every 1 / hz s from `phase` of a period
// after the clock's origin, and a program that hears of them late (a present returns, a callback
// runs, a clock is read) by a fixed pseudo-random 0 to `lateSeconds`. The clock, grid and player
// tests all run their frames on this one model, with the same figures as the web page's virtual
// display (tests/web/pace.test.mjs): rates of 59.94 to 240 Hz, lateness of up to 2 ms (6 ms near
// 60 Hz).
#pragma once

#include <cmath>
#include <cstdint>

class Display {
public:
    Display(double hz, double phase = 0.0, double lateSeconds = 0.0, uint32_t seed = 20261213u)
        : hz_(hz), phase_(phase), late_(lateSeconds), draw_(seed) {}

    double hz() const { return hz_; }
    double period() const { return 1.0 / hz_; }
    // Refresh k's time, in seconds after the origin.
    double refreshTime(int64_t k) const { return (static_cast<double>(k) + phase_) / hz_; }
    // The first refresh at or after `seconds` (the one a present made then goes out on).
    int64_t refreshAt(double seconds) const {
        return static_cast<int64_t>(std::ceil(seconds * hz_ - phase_ - 1e-9));
    }
    // How late the program hears of the next event: 0 to lateSeconds, the same sequence every run.
    double lateness() {
        draw_ = draw_ * 1664525u + 1013904223u;
        return late_ * static_cast<double>(draw_ >> 8) / static_cast<double>(1u << 24);
    }

private:
    double hz_, phase_, late_;
    uint32_t draw_;
};
