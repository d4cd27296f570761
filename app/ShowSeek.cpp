// Seeking the show: kept states and the steps after them.
#include "app/ShowSeek.h"

#include "app/Loop.h"

// reach refuses negative steps; the show's end is checked here first.
bool ShowSeeker::seek(int64_t step) { return step < showLengthSteps && reach(step); }

bool ShowSeeker::reach(int64_t step) {
    if (step < 0) return false;
    const int64_t wanted = step / keptEvery;
    // Example: with states kept before steps 0 and 60, step 150 gives wanted 2 and from 1, so
    // steps 60 to 149 run.
    const int64_t from = wanted < static_cast<int64_t>(kept_.size()) ? wanted : static_cast<int64_t>(kept_.size()) - 1;
    putShowAt(kept_[from]);
    for (int64_t at = from * keptEvery; at < step;) {
        runStepAsPlayed(at);
        ++at;
        // A state is kept only when it is the very next one missing, so kept_ stays gapless; in
        // the example, the state before step 120 is kept.
        if (at % keptEvery == 0 && at / keptEvery == static_cast<int64_t>(kept_.size())) kept_.push_back(showState);
    }
    return true;
}
