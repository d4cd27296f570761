// The show's time: steps against seconds, clock ticks, sound frames and text.
#include "demo/ShowTime.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

float stepTime(int64_t step) { return static_cast<float>(static_cast<double>(step) / showStepsPerSecond); }

int64_t lastStepDue(int64_t elapsed, int64_t frequency) {
    if (frequency <= 0 || elapsed < 0) return -1;
    // Whole seconds and the rest apart: elapsed * 60 would overflow after a few years of
    // nanoseconds, the rest times 60 never does.
    return elapsed / frequency * showStepsPerSecond + elapsed % frequency * showStepsPerSecond / frequency;
}

int64_t stepDueAt(int64_t step, int64_t frequency) {
    if (frequency <= 0 || step <= 0) return 0;
    const int64_t seconds = step / showStepsPerSecond, rest = step % showStepsPerSecond;
    return seconds * frequency + (rest * frequency + showStepsPerSecond - 1) / showStepsPerSecond;
}

int64_t stepAtSeconds(double seconds) {
    constexpr int64_t microseconds = 1000000;
    return lastStepDue(std::llround(seconds * microseconds), microseconds);
}

int64_t soundFrameOfStep(int64_t step, int64_t rate) {
    // Whole seconds and the rest apart, so the product never overflows.
    return step / showStepsPerSecond * rate + step % showStepsPerSecond * rate / showStepsPerSecond;
}

double frameSeconds(int64_t frame, int fps) { return static_cast<double>(frame) / fps; }

float unpacedFrameTime(int64_t frame, int fps) { return static_cast<float>(frameSeconds(frame, fps)); }

std::string stepText(int64_t step) {
    const int64_t hundredths = step * 100 / showStepsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%02" PRId64, hundredths / 6000, hundredths / 100 % 60,
                  hundredths % 100);
    return text;
}
