// The segment stretches, found once from the timeline's own cue windows.
#include "demo/SegmentRuns.h"

#include "demo/ShowTime.h"
#include "demo/Timeline.h"

const std::vector<SegmentRun>& segmentRuns() {
    // A step's segment is the last cue's that holds at its time, or the step before's when none
    // does.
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
