// The frames of a capture run in order: each frame shows the last step due at its time, the
// steps between are only run, and each written frame's picture goes to the outputs.
#pragma once

#include "tools/capture/Capture.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/CaptureOutputs.h"

#include <csignal>
#include <cstdint>
#include <string>

// How a run of the frames ended.
struct FramesRun {
    int64_t framesShown = 0;   // frames whose step has run
    bool interrupted = false;  // stopped by `interrupted` before its end
    bool writeFailed = false;  // a picture could not be written; the run stopped there
    std::string error;         // why
};

// Runs frames 0 to plan.frameCount - 1 of the started `show` (a later start reached by a seek
// when nothing needs the steps before it), tracing every step run and handing each written
// frame's picture to `outputs`. Stops early when the show's loop ends (said on standard error),
// when a picture cannot be written, or once `interrupted` is set. Shows progress meanwhile.
FramesRun runFrames(OffscreenShow& show, const CaptureOptions& options, const FramePlan& plan,
                    CaptureOutputs& outputs, const volatile std::sig_atomic_t& interrupted);
