// The per-frame trace: reading the show's variables and writing them as JSON lines.
#include "tools/capture/Trace.h"

#include "app/Globals.h"
#include "demo/Demo.h"
#include "demo/Overlays.h"
#include "demo/Timeline.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Copies the show's globals as they stand at the call, so it belongs after the frame's step has
// run; `frame` is only stored, never checked against them.
TraceRecord readTraceRecord(int64_t frame) {
    TraceRecord r;
    r.frame = frame;
    r.t = demoTime;
    r.state = timelineState;
    r.counterA = frameCounterA;
    r.counterB = frameCounterB;
    r.counterC = frameCounterC;
    r.flashLevel = flashLevel;
    r.pulse = pulse;
    r.pulseStep = pulseStep;
    r.fieldOfView = fieldOfView;
    r.fieldOfViewStep = fieldOfViewStep;
    r.spinAngle = spinAngle;
    r.effectClock = effectClock;
    r.randState = vesperine::randState;
    return r;
}

std::string formatFloat(float value) {
    if (!std::isfinite(value)) return "null";
    // Nine significant digits always identify a float; fewer usually do and read better.
    char text[32];
    // For 0.1f, one digit gives "0.1", which strtof reads back as the same float, so the loop
    // stops there; a value needing all nine digits leaves the nine-digit text in the buffer when
    // the loop runs out.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

// Every line has the same keys in the same order: frame, t, the four integers, the seven floats,
// then rand.
std::string formatTraceLine(const TraceRecord& r) {
    char head[160];
    std::snprintf(head, sizeof head, "{\"frame\":%" PRId64 ",\"t\":", r.frame);
    std::string line = head;
    line += formatFloat(r.t);
    char counters[128];
    std::snprintf(counters, sizeof counters, ",\"state\":%" PRId32 ",\"A\":%" PRId32 ",\"B\":%" PRId32
                  ",\"C\":%" PRId32, r.state, r.counterA, r.counterB, r.counterC);
    line += counters;
    // Each float goes out under its JSON key, which can differ from the field name (fieldOfView is
    // written as "fov", spinAngle as "spin").
    const struct {
        const char* name;
        float value;
    } floats[] = {{"flashLevel", r.flashLevel}, {"pulse", r.pulse},
                  {"pulseStep", r.pulseStep},   {"fov", r.fieldOfView},
                  {"fovStep", r.fieldOfViewStep}, {"spin", r.spinAngle},
                  {"effectClock", r.effectClock}};
    for (const auto& f : floats) {
        line += ",\"";
        line += f.name;
        line += "\":";
        line += formatFloat(f.value);
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, ",\"rand\":%" PRIu32 "}", r.randState);
    line += tail;
    return line;
}
