// The per-step trace: reading the show's variables and writing them as JSON lines.
#include "demo/Trace.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Copies the whole of showState, so later steps cannot change a record already taken; drawn is
// always true here.
TraceRecord readTraceRecord(int64_t frame) {
    return TraceRecord{frame, showState, true};
}

std::string formatFloat(float value) {
    if (!std::isfinite(value)) return "null";
    // Nine significant digits always identify a float; fewer usually do and read better.
    char text[32];
    // Tries 1 to 9 significant digits and keeps the first that reads back exactly, so 0.1f stops
    // at "0.1". Nine always round-trip, so text is set when the loop ends. %g may give exponent
    // forms such as "1e+10", which JSON accepts.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::string formatTraceLine(const TraceRecord& record) {
    const ShowState& s = record.show;
    char head[160];
    std::snprintf(head, sizeof head, "{\"frame\":%" PRId64 ",\"drawn\":%s,\"t\":", record.frame,
                  record.drawn ? "true" : "false");
    std::string line = head;
    line += formatFloat(s.demoTime);
    char counters[128];
    std::snprintf(counters, sizeof counters, ",\"state\":%" PRId32 ",\"A\":%" PRId32 ",\"B\":%" PRId32
                  ",\"C\":%" PRId32, s.timelineState, s.frameCounterA, s.frameCounterB, s.frameCounterC);
    line += counters;
    // Keys are written in this array's order, each value through formatFloat, so a non-finite one
    // appears as null.
    const struct {
        const char* name;
        float value;
    } floats[] = {{"flashLevel", s.flashLevel}, {"pulse", s.pulse},
                  {"pulseStep", s.pulseStep},   {"fov", s.fieldOfView},
                  {"fovStep", s.fieldOfViewStep}, {"spin", s.spinAngle},
                  {"effectClock", s.effectClock}, {"perspective", s.perspectiveAngle}};
    for (const auto& f : floats) {
        line += ",\"";
        line += f.name;
        line += "\":";
        line += formatFloat(f.value);
    }
    char tail[48];
    // The random state goes out as an unsigned integer, not a float, and closes the object.
    std::snprintf(tail, sizeof tail, ",\"rand\":%" PRIu32 "}", s.randState);
    line += tail;
    return line;
}
