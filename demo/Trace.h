// The per-step trace of a capture or a player: the show's state after each step (one idle pass),
// one JSON object per line, with every float written so that it reads back to the same 32-bit
// value, and whether the step was drawn (shown on a frame) or only run.
#pragma once

#include "demo/ShowState.h"

#include <cstdint>
#include <string>

struct TraceRecord {
    int64_t frame = 0;  // the step
    ShowState show;     // the show's state after the step
    bool drawn = true;  // false: the step was only run, no frame shows it
};

// A copy of the show's current state, for step `frame`, drawn.
TraceRecord readTraceRecord(int64_t frame);

// The shortest decimal text that reads back (strtof) to exactly `value`, as a JSON number.
// JSON has no infinities or NaN: those are written as null.
std::string formatFloat(float value);

// One line of the trace, without the line end.
std::string formatTraceLine(const TraceRecord& record);
