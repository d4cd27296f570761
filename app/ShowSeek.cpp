// Seeking the show: kept states and the steps after them, and where each segment starts.
#include "app/ShowSeek.h"

#include "app/Loop.h"
#include "app/ShowClock.h"
#include "demo/Timeline.h"


const std::vector<SegmentRun>& segmentRuns() {
    // Found once, by the timeline's own cue windows: a step's segment is the last cue's that
    // holds at its time, or the step before's when none does.
    static const std::vector<SegmentRun> runs = [] {
        std::vector<SegmentRun> found = {{0, showLengthSteps, 1}};
        for (int64_t step = 0; step < showLengthSteps; ++step) {
            const int32_t cued = segmentCuedAt(stepTime(step));
            if (cued == 0 || cued == found.back().segment) continue;
            found.back().end = step;
            found.push_back({step, showLengthSteps, cued});
        }
        return found;
    }();
    return runs;
}

const SegmentRun& segmentRunOf(int64_t step) {
    const std::vector<SegmentRun>& runs = segmentRuns();
    for (const SegmentRun& run : runs)
        if (step < run.end) return run;
    return runs.back();
}

int64_t segmentStartStep(int32_t segment) {
    for (const SegmentRun& run : segmentRuns())
        if (run.segment == segment) return run.start;
    return -1;
}

bool ShowSeeker::seek(int64_t step) { return step < showLengthSteps && reach(step); }

bool ShowSeeker::reach(int64_t step) {
    if (step < 0) return false;
    const int64_t wanted = step / keptEvery;
    const int64_t from = wanted < static_cast<int64_t>(kept_.size()) ? wanted : static_cast<int64_t>(kept_.size()) - 1;
    showState = kept_[from];
    for (int64_t at = from * keptEvery; at < step;) {
        runShowStep(at);
        ++at;
        if (at % keptEvery == 0 && at / keptEvery == static_cast<int64_t>(kept_.size())) kept_.push_back(showState);
    }
    return true;
}
