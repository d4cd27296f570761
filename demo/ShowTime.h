// The show's time, in one place: 60 steps a second, the show's length, and every conversion
// between steps and seconds, clock ticks, sound frames and the "m:ss.cc" the player says.
// Step n is one pass of the frame loop's idle work seen at demoTime = n / 60.
#pragma once

#include <cstdint>
#include <string>

constexpr int showStepsPerSecond = 60;

// The show's length in steps: its soundtrack's 241.8 s, rounded up to whole seconds. Seeks reach
// the steps before it; the show itself plays on past it in its last segment.
constexpr int64_t showLengthSteps = 242 * showStepsPerSecond;

// The demoTime step `step` sees: step / 60 s, as a 32-bit float.
float stepTime(int64_t step);

// The last step whose time has come `elapsed` ticks of a `frequency` Hz clock after the start,
// floor(elapsed * 60 / frequency); -1 before the start. Exact for any elapsed time a show
// reaches: the product is never formed. A clock without a frequency (0 or below) has none due.
int64_t lastStepDue(int64_t elapsed, int64_t frequency);

// The first tick count at which step `step` is due, ceil(step * frequency / 60).
int64_t stepDueAt(int64_t step, int64_t frequency);

// The last step due `seconds` after the start, the time taken to the microsecond (so 230.0 s is
// step 13800 however the decimal lands in binary); -1 before the start.
int64_t stepAtSeconds(double seconds);

// The first sound frame of step `step` at `rate` frames a second: 735 a step at 44100 Hz, every
// step starting on a whole frame there.
int64_t soundFrameOfStep(int64_t step, int64_t rate);

// The time of frame `frame` of a run at `fps` frames a second: frame / fps seconds.
double frameSeconds(int64_t frame, int fps);
// The demoTime of that frame where each frame runs one step at its own time (the unpaced loop),
// as a 32-bit float.
float unpacedFrameTime(int64_t frame, int fps);

// "m:ss.cc" of a step's time (cut, not rounded, to the hundredth); steps from 0 on.
std::string stepText(int64_t step);
