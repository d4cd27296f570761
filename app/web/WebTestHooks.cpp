// The web program's test runs (see WebTestHooks.h): a stepped frame pace that traces the
// show's state after every frame, keeps the pictures the page asks for, and only runs the
// frames it does not keep; and a paced run on the viewer's own clock and display that traces
// every step and rasterises nothing.
#include "app/web/WebTestHooks.h"

#include "app/Loop.h"
#include "app/Shell.h"
#include "app/web/WebBackend.h"
#include "demo/Trace.h"

#include <GL/gl.h>

#include <string>

// The page's test side (library_vesperine.js, index.html).
extern "C" {
int vesperine_test_param(const char* name);
void vesperine_test_trace(const char* line);
int vesperine_test_wants_frame(int frame);
void vesperine_test_store_frame(int frame, const uint8_t* pixels, int width, int height);
void vesperine_test_next_task();
}

namespace {

bool wanted(int64_t frame) { return vesperine_test_wants_frame(static_cast<int>(frame)) != 0; }

class SteppedPace final : public FramePace {
public:
    // A frame the page does not keep is only run, which is far cheaper and leaves the show's
    // state exactly as a full draw would.
    void contextCreated() override { drawFramesInFull(wanted(0)); }

    void presented(int64_t frame, int width, int height) override {
        if (wanted(frame)) {
            std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            vesperine_test_store_frame(static_cast<int>(frame), reinterpret_cast<const uint8_t*>(pixels.data()),
                                       width, height);
        }
        presentedFrames = frame + 1;
        drawFramesInFull(wanted(presentedFrames));
        vesperine_test_next_task();  // not the display's pace: only the browser's other tasks
    }

    // The state after each presented frame is traced before the clock moves on to the next.
    int64_t counter() override {
        while (traced < presentedFrames) {
            vesperine_test_trace(formatTraceLine(readTraceRecord(traced)).c_str());
            ++traced;
        }
        return presentedFrames;
    }

    int64_t frequency() override { return 60; }

    // Every present moves the clock on by one step, so the next step is due at once and the
    // show never waits; a wait only lets the browser run its other tasks.
    void wait(int64_t) override { vesperine_test_next_task(); }

private:
    int64_t presentedFrames = 0;
    int64_t traced = 0;
};

// The paced run's observer: every step the loop runs, drawn or not, becomes a trace line.
void traceStep(int64_t step, bool drawn) {
    TraceRecord record = readTraceRecord(step);
    record.drawn = drawn;
    vesperine_test_trace(formatTraceLine(record).c_str());
}

}  // namespace

void startTestRunIfAsked() {
    if (vesperine_test_param("test-pace")) {
        // The clock and the frame pace stay the viewer's; only the pixels go, so that a
        // software WebGL keeps the display's pace and the run shows the loop's, not the GPU's.
        drawFramesInFull(false);
        stepObserver = traceStep;
        return;
    }
    if (!vesperine_test_param("test-step")) return;
    static SteppedPace pace;
    setFramePace(pace);
}
