// The show clock's arithmetic: which step is due when, and what one pass of the player runs.
#include "app/ShowClock.h"

#include <cmath>

double ShowClock::position(int64_t elapsed) const {
    return static_cast<double>(elapsed - origin_) * showStepsPerSecond / static_cast<double>(frequency_);
}

int64_t ShowClock::pick(int64_t elapsed) const {
    const int64_t due = lastStepDue(elapsed - origin_, frequency_);
    if (!paced_) return due;
    // The display's pace since the last frame, in whole steps, from the step that frame showed.
    const double at = position(elapsed);
    const double since = at - lastPosition_;
    const int64_t paced = lastShown_ + (since > 0.0 ? static_cast<int64_t>(std::llround(since)) : 0);
    const double lag = at - static_cast<double>(paced);  // 0 to 1 when the frame is within the step
    return lag >= -slack && lag <= 1.0 + slack ? paced : due;
}

StepRun ShowClock::take(int64_t elapsed, int64_t lastAllowed) {
    StepRun run;
    run.first = next_;
    run.last = frequency_ > 0 ? pick(elapsed) : next_;
    if (run.last > lastAllowed) run.last = lastAllowed;
    if (run.last - run.first + 1 > maxStepsPerPass) {
        run.givenUp = run.last - maxStepsPerPass + 1 - run.first;
        run.first += run.givenUp;
        givenUp_ += run.givenUp;
    }
    if (!run.empty()) next_ = run.last + 1;
    // The band holds only from one drawn frame to the next: a pass that drew nothing waits for
    // the clock, and the pass after it takes the step the clock has due.
    paced_ = !run.empty() && frequency_ > 0;
    if (paced_) lastPosition_ = position(elapsed);
    lastShown_ = next_ - 1;
    return run;
}

void ShowClock::restartAt(int64_t step, int64_t elapsed) {
    next_ = step;
    origin_ = elapsed - ::stepDueAt(step, frequency_);
    paced_ = false;
}
