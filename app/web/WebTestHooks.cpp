// The web program's test runs (see WebTestHooks.h): a stepped frame pace that traces the
// show's state after every frame, keeps the pictures the page asks for, and only runs the
// frames it does not keep; a paced run on the viewer's own clock and display that traces
// every step and rasterises nothing; and the benchmark of steps only run and of seeks.
#include "app/web/WebTestHooks.h"

#include "app/Loop.h"
#include "app/Shell.h"
#include "app/ShowClock.h"
#include "app/ShowPlayer.h"
#include "app/ShowSeek.h"
#include "app/web/WebBackend.h"
#include "base/Platform.h"
#include "demo/Demo.h"
#include "demo/Trace.h"
#include "music/Music.h"

#include <GL/gl.h>
#include <emscripten/emscripten.h>
#include <malloc.h>

#include <string>
#include <vector>

// The page's test side (library_vesperine_test.js).
extern "C" {
int vesperine_test_param(const char* name);
void vesperine_test_trace(const char* line);
int vesperine_test_wants_frame(int frame);
void vesperine_test_store_frame(int frame, const uint8_t* pixels, int width, int height);
void vesperine_test_next_task();
double vesperine_now_microseconds();
}

namespace {

bool wanted(int64_t frame) { return vesperine_test_wants_frame(static_cast<int>(frame)) != 0; }

// A frame the page does not keep goes through a one-pixel scissor, which is far cheaper and
// leaves the show's state exactly as a full draw would.
class SteppedPace final : public FramePace {
public:
    bool nextInFull() const { return wanted(presentedFrames); }

    void presented(int64_t frame, int width, int height) override {
        if (wanted(frame)) {
            std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            vesperine_test_store_frame(static_cast<int>(frame), reinterpret_cast<const uint8_t*>(pixels.data()),
                                       width, height);
        }
        presentedFrames = frame + 1;
        vesperine_test_next_task();  // not the display's pace: only the browser's other tasks
    }

    int64_t counter() override { return presentedFrames; }

    int64_t frequency() override { return 60; }

    // Every present moves the clock on by one step, so the next step is due at once and the
    // show never waits; a wait only lets the browser run its other tasks.
    void wait(int64_t) override { vesperine_test_next_task(); }

private:
    int64_t presentedFrames = 0;
};

// The stepped run's observer: the state after each frame, once its whole pass has run (the
// flicker comes after the present, whose return reads the clock), as the capture traces it.
void traceFrame(int64_t frame, bool) { vesperine_test_trace(formatTraceLine(readTraceRecord(frame)).c_str()); }

// The paced run's observer: every step the loop runs, drawn or not, becomes a trace line.
void traceStep(int64_t step, bool drawn) {
    TraceRecord record = readTraceRecord(step);
    record.drawn = drawn;
    vesperine_test_trace(formatTraceLine(record).c_str());
}

// The benchmark: the state before step 0, kept when the start-up has made it.
ShowState benchmarkStart;

int startDemoForBenchmark() {
    if (!startDemo()) return 0;
    setStartupView();  // the loop's first step finds the state as it leaves it
    benchmarkStart = showState;
    return 1;
}

double nowMilliseconds() { return vesperine_now_microseconds() / 1000.0; }

// A JSON list of the numbers.
template <typename Number>
std::string jsonList(const std::vector<Number>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) list += (i ? "," : "") + std::to_string(values[i]);
    return list + "]";
}

// The time of `seek` to each target, in milliseconds.
template <typename Seek>
std::vector<double> timeSeeks(const std::vector<int64_t>& targets, Seek seek) {
    std::vector<double> times;
    for (const int64_t target : targets) {
        const double before = nowMilliseconds();
        seek(target);
        times.push_back(nowMilliseconds() - before);
    }
    return times;
}

// Runs once, after the loop's first step (the soundtrack is playing then, so a seek moves it
// as the viewer's would): the whole show only run, five times; then seeks to 100 targets drawn
// by a fixed sequence, each timed, first of the show alone (a ShowSeeker), then of a player
// (the show and the soundtrack), each starting with no state kept. The show is then put back
// as the first step left it.
void runBenchmark(int64_t step, bool) {
    static bool ran = false;
    if (ran) return;
    ran = true;
    const ShowState afterFirstStep = showState;

    std::vector<double> wholeShow;
    for (int run = 0; run < 5; ++run) {
        putShowAt(benchmarkStart);
        const double begun = nowMilliseconds();
        for (int64_t n = 0; n < showLengthSteps; ++n) runStepAsPlayed(n);
        wholeShow.push_back(nowMilliseconds() - begun);
    }
    std::string line = "{\"benchmark\":\"only run\",\"steps\":" + std::to_string(showLengthSteps) +
                       ",\"ms\":" + jsonList(wholeShow) + "}";
    vesperine_test_trace(line.c_str());

    std::vector<int64_t> targets;
    uint32_t draw = 20261213u;
    for (int i = 0; i < 100; ++i) {
        draw = draw * 1664525u + 1013904223u;
        targets.push_back(static_cast<int64_t>(draw >> 8) % showLengthSteps);
    }
    putShowAt(benchmarkStart);
    ShowSeeker seeker(benchmarkStart);
    const std::vector<double> showSeeks = timeSeeks(targets, [&](int64_t target) { seeker.seek(target); });
    putShowAt(benchmarkStart);
    ShowPlayer player(platform::performanceFrequency());
    const std::vector<double> playerSeeks =
        timeSeeks(targets, [&](int64_t target) { player.seek(target, 0, nullptr); });
    line = "{\"benchmark\":\"seeks\",\"targets\":" + jsonList(targets) + ",\"show\":" + jsonList(showSeeks) +
           ",\"player\":" + jsonList(playerSeeks) + "}";
    vesperine_test_trace(line.c_str());

    putShowAt(afterFirstStep);
    seekMusic(step + 1);
}

}  // namespace

// The C heap's bytes in use, for the soak's memory figures (tests/web/soak.mjs). The page calls
// it while the program waits for a frame.
extern "C" EMSCRIPTEN_KEEPALIVE int vesperine_test_heap_in_use() { return mallinfo().uordblks; }

void startTestRunIfAsked(ShellOptions* options) {
    if (vesperine_test_param("test-bench")) {
        options->startup = startDemoForBenchmark;
        options->observeStep = runBenchmark;
        return;
    }
    if (vesperine_test_param("test-pace")) {
        // The clock and the frame pace stay the viewer's; only the pixels go, so that a
        // software WebGL keeps the display's pace and the run shows the loop's, not the GPU's.
        options->drawsInFull = [] { return false; };
        options->observeStep = traceStep;
        return;
    }
    if (!vesperine_test_param("test-step")) return;
    static SteppedPace pace;
    setFramePace(pace);
    options->drawsInFull = [] { return pace.nextInFull(); };
    options->observeStep = traceFrame;
}
