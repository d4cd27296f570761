// The capture's frame loop. Frame n shows one step of the show (showStepOfFrame); the steps
// that no frame shows are only run, as a player runs them between two frames of a slow display.
// A step is drawn in full only when a frame that shows it has its picture used: a frame whose
// picture goes nowhere is only run too (OffscreenShow::runStep), and the show, its random
// sequence and the trace come out the same, at a fraction of the cost. A run without a picture
// output still draws every frame from --start on, for whatever reads the picture as the show
// runs.
#include "tools/capture/CaptureRun.h"

#include "app/ShowSeek.h"
#include "demo/ShowState.h"
#include "tools/capture/Progress.h"
#include "tools/capture/ToolMessages.h"

#include <cinttypes>

namespace {

// A later start is reached by a seek, as the players reach it: the show of 60 steps a second is
// put before the first written frame's step at once. A trace, which reports every step from the
// first, runs them all. Returns the first frame to run and sets `nextStep` to its step.
int64_t seekToStart(const CaptureOptions& options, const FramePlan& plan, const CaptureOutputs& outputs,
                    int64_t* nextStep) {
    if (plan.firstWritten == 0 || options.unpaced || outputs.tracing()) return 0;
    const int64_t step = showStepOfFrame(options, plan.firstWritten);
    ShowSeeker seeker(showState);
    if (!seeker.seek(step)) return 0;
    *nextStep = step;
    return plan.firstWritten;
}

// Whether frame `frame`, or a frame after it that shows the same step, uses its picture.
bool stepDrawn(const CaptureOptions& options, const FramePlan& plan, const CaptureOutputs& outputs, int64_t frame) {
    const int64_t shown = showStepOfFrame(options, frame);
    for (int64_t k = frame; k < plan.frameCount && showStepOfFrame(options, k) == shown; ++k)
        if (outputs.usesPicture(k)) return true;
    return false;
}

// Runs the steps from `*nextStep` to `shown`, the last one drawn when `drawn`, and traces each.
// False, said on standard error, when the show's loop ended at one of them.
bool runStepsTo(OffscreenShow& show, const CaptureOptions& options, CaptureOutputs& outputs, int64_t shown,
                bool drawn, int64_t* nextStep) {
    for (; *nextStep <= shown; ++*nextStep) {
        const bool last = *nextStep == shown;
        if (!show.runStep(showStepTime(options, *nextStep), last && drawn)) {
            say("the show's loop ended at step %" PRId64, *nextStep);
            return false;
        }
        outputs.traceStep(*nextStep, last);
    }
    return true;
}

}  // namespace

FramesRun runFrames(OffscreenShow& show, const CaptureOptions& options, const FramePlan& plan,
                    CaptureOutputs& outputs, const volatile std::sig_atomic_t& interrupted) {
    ProgressBar progress(plan.frameCount);
    FramesRun run;
    int64_t nextStep = 0;  // the first step not run yet
    const int64_t firstFrame = seekToStart(options, plan, outputs, &nextStep);
    run.framesShown = firstFrame;
    for (int64_t n = firstFrame; n < plan.frameCount && !interrupted; ++n) {
        const int64_t shown = showStepOfFrame(options, n);
        if (shown >= nextStep &&
            !runStepsTo(show, options, outputs, shown, stepDrawn(options, plan, outputs, n), &nextStep))
            break;
        ++run.framesShown;
        run.writeFailed = n >= plan.firstWritten && !outputs.writeFrame(n, show.pixels(), &run.error);
        if (run.writeFailed) break;
        progress.update(n + 1);
    }
    progress.finish();
    run.interrupted = interrupted != 0;
    return run;
}
