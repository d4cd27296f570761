// The per-frame trace of a capture: the show's state after each idle pass, one JSON object
// per line, with every float written so that it reads back to the same 32-bit value.
#pragma once

#include <cstdint>
#include <string>

struct TraceRecord {
    int64_t frame = 0;
    float t = 0.0f;             // demoTime of the frame
    int32_t state = 0;          // timelineState
    int32_t counterA = 0, counterB = 0, counterC = 0;
    float flashLevel = 0.0f, pulse = 0.0f, pulseStep = 0.0f;
    float fieldOfView = 0.0f, fieldOfViewStep = 0.0f, spinAngle = 0.0f, effectClock = 0.0f;
    uint32_t randState = 0;     // the 32-bit state of the shared random sequence
};

// The show's current values, for frame `frame`.
TraceRecord readTraceRecord(int64_t frame);

// The shortest decimal text that reads back (strtof) to exactly `value`, as a JSON number.
// JSON has no infinities or NaN: those are written as null.
std::string formatFloat(float value);

// One line of the trace, without the line end.
std::string formatTraceLine(const TraceRecord& record);
