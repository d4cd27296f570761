// The per-frame trace of a capture: the show's state after each idle pass, one JSON object
// per line, with every float written so that it reads back to the same 32-bit value.
#pragma once

#include "demo/ShowState.h"

#include <cstdint>
#include <string>

struct TraceRecord {
    int64_t frame = 0;
    ShowState show;  // the show's state after the frame
};

// A copy of the show's current state, for frame `frame`.
TraceRecord readTraceRecord(int64_t frame);

// The shortest decimal text that reads back (strtof) to exactly `value`, as a JSON number.
// JSON has no infinities or NaN: those are written as null.
std::string formatFloat(float value);

// One line of the trace, without the line end.
std::string formatTraceLine(const TraceRecord& record);
