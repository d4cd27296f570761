// The stretches of the show in which it stays in one segment, as the timeline's cues pick them
// by time alone: the player's chapters, its loops and its segment keys.
#pragma once

#include <cstdint>
#include <vector>

// A stretch of the show played from its start in which it stays in one segment (timelineState).
// The cues pick the segment by time alone, so the stretches are fixed; segments 10 and 11 are
// short, and the show goes back to segment 9 after each.
struct SegmentRun {
    int64_t start;    // its first step
    int64_t end;      // the step after its last; showLengthSteps for the last stretch
    int32_t segment;  // 1 to 11
};

// Every stretch, in order, from step 0 to showLengthSteps.
const std::vector<SegmentRun>& segmentRuns();
// The stretch that step `step` lies in (steps past the show lie in the last one).
const SegmentRun& segmentRunOf(int64_t step);
// The first step of segment `segment` (1 to 11): the start of its first stretch. -1 for any
// other number.
int64_t segmentStartStep(int32_t segment);
