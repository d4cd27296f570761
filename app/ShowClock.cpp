// The show clock's arithmetic: which step is due when, and what one pass of the player runs.
#include "app/ShowClock.h"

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

StepRun ShowClock::take(int64_t elapsed, int64_t lastAllowed) {
    StepRun run;
    run.first = next_;
    run.last = frequency_ > 0 ? lastStepDue(elapsed - origin_, frequency_) : next_;
    if (run.last > lastAllowed) run.last = lastAllowed;
    if (run.last - run.first + 1 > maxStepsPerPass) {
        run.givenUp = run.last - maxStepsPerPass + 1 - run.first;
        run.first += run.givenUp;
        givenUp_ += run.givenUp;
    }
    if (!run.empty()) next_ = run.last + 1;
    return run;
}

void ShowClock::restartAt(int64_t step, int64_t elapsed) {
    next_ = step;
    origin_ = elapsed - ::stepDueAt(step, frequency_);
}
