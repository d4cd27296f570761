// The player's show clock on displays of every common rate and on a slow machine: the demo's own
// entry point on the headless platform, with a clock that moves only as a display and a GPU
// would move it, against the capture tool's 60 fps trace of the same seconds.
#include "app/Loop.h"
#include "app/Shell.h"
#include "app/ShowClock.h"
#include "app/headless/Headless.h"
#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/Trace.h"
#include "scene/Scene.h"
#include "tests/support/Display.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string tool = CAPTURE_TOOL;
const std::string dataDir = CAPTURE_DATA_DIR;

constexpr int64_t ticksPerSecond = 1000000000;  // the simulated clock counts nanoseconds
constexpr int64_t clockOrigin = 5 * ticksPerSecond;
constexpr int64_t stepsChecked = 600;           // ten seconds of show

// The show's data is loaded by the first run only; later runs start the show over as the
// capture tool's restart does (the show's objects are global and load once per process).
int startShowOnce() {
    static bool loaded = false;
    if (loaded) {
        showState = ShowState();
        showState.frameCounterC = sceneFlow.firstFrame;
        return 1;
    }
    loaded = true;
    return startDemo();
}

// What a machine does to the clock.
struct Machine {
    const char* name;
    double displayHz;      // the swap waits for the display's next refresh; 0: it does not wait
    double drawSeconds;    // the time a drawn frame takes before its swap
    double stallAt = -1;   // once, the frame drawn at this second takes `stallSeconds` more
    double stallSeconds = 0;
    double phase = 1.0 / 3;      // where the display's refreshes lie after the clock's start, in periods
    double lateSeconds = 0;      // swaps and waits return up to this late, by a fixed random sequence
    double onlyRunSeconds = 0;   // the time a step that is only run takes
    double minimiseAt = -1;      // once, the window is minimised after the frame drawn at this second ...
    double minimisedSeconds = 0; // ... and restored this long after the loop begins to wait for it
};

// A present: the display refresh that shows it and the step it shows.
struct Shown {
    int64_t refresh;
    int64_t step;
};

struct StepSeen {
    int64_t step;
    bool drawn;
    int64_t passClock;  // the clock as the pass that ran the step read it
    std::string line;   // the trace line, marked drawn whatever it was, to compare with the capture's
};

struct PlayerRun {
    std::vector<StepSeen> steps;
    std::vector<int64_t> waits;  // the counter values waited for
    std::vector<Shown> shown;    // every present, in order
    int64_t presents = 0;
    int messageWaits = 0;        // the loop waited for a message (a minimised window)
    int exitCode = -1;
};

std::vector<StepSeen>* seen = nullptr;
int64_t passClock = 0;
std::function<void(bool drawn)> stepCost;  // the time a step takes, on the machine's clock
int64_t escapeAfter = 0;  // the viewer presses Escape once a step from this one on has run
bool escaped = false;

// A key the viewer presses once `afterStep` has run (after the key before it), or, with
// `afterWaits`, once the loop has waited that many times since the key before.
struct KeyPress {
    uintptr_t key;
    bool shift;
    int64_t afterStep;
    int afterWaits = 0;
};
std::vector<KeyPress> keyScript;
size_t nextKey = 0;
int waitsSinceKey = 0;
bool controlsWanted = false;  // the run has --controls

void press(const KeyPress& k) {
    if (k.shift) headless::postMessage(platform::WM_KEYDOWN, platform::VK_SHIFT);
    headless::postMessage(platform::WM_KEYDOWN, k.key);
    headless::postMessage(platform::WM_KEYUP, k.key);
    if (k.shift) headless::postMessage(platform::WM_KEYUP, platform::VK_SHIFT);
    ++nextKey;
    waitsSinceKey = 0;
}

void observeStep(int64_t step, bool drawn) {
    seen->push_back({step, drawn, passClock, formatTraceLine(readTraceRecord(step))});
    if (stepCost) stepCost(drawn);
    if (nextKey < keyScript.size() && keyScript[nextKey].afterWaits == 0 && step == keyScript[nextKey].afterStep)
        press(keyScript[nextKey]);
    if (step >= escapeAfter && !escaped) {
        escaped = true;
        headless::postMessage(platform::WM_KEYDOWN, platform::VK_ESCAPE);
    }
}

// Plays the demo, windowed and without sound, on `machine` until `lastStep` has run.
PlayerRun play(const Machine& machine, int64_t lastStep) {
    PlayerRun run;
    ScopedWorkingDirectory inData(dataDir);
    headless::reset();
    resetShellGlobals();
    using headless::DialogAction;
    headless::scriptDialog({{DialogAction::Click, 1010}, {DialogAction::Click, 1011}, {DialogAction::Click, 1}});
    int64_t now = clockOrigin;
    headless::setClock(now, ticksPerSecond);
    bool stalled = false, minimised = false;
    const auto ticks = [](double seconds) { return static_cast<int64_t>(seconds * ticksPerSecond + 0.5); };
    // The display (tests/support/Display.h); without vertical sync, its lateness alone.
    Display display(machine.displayHz > 0 ? machine.displayHz : 60, machine.phase, machine.lateSeconds);
    const auto late = [&] { return ticks(display.lateness()); };
    int64_t refreshShown = -1;  // the refresh of the present just made (its step is observed after it)
    stepCost = [&](bool drawn) {
        if (drawn) {
            if (refreshShown >= 0) run.shown.push_back({refreshShown, seen->back().step});
            return;
        }
        now = platform::performanceCounter() + ticks(machine.onlyRunSeconds);
        headless::setClock(now, ticksPerSecond);
    };

    headless::onPeek([&] { passClock = now = platform::performanceCounter(); });
    headless::onSwap([&] {
        ++run.presents;
        now = platform::performanceCounter() + ticks(machine.drawSeconds);
        if (!stalled && machine.stallAt >= 0 && now - clockOrigin >= ticks(machine.stallAt)) {
            stalled = true;
            now += ticks(machine.stallSeconds);
        }
        if (!minimised && machine.minimiseAt >= 0 && now - clockOrigin >= ticks(machine.minimiseAt)) {
            minimised = true;
            headless::postMessage(platform::WM_ACTIVATE, 0x10000);  // inactive, minimised
        }
        if (machine.displayHz > 0) {
            // The display's next refresh; the swap returns a little after it.
            const int64_t refresh = display.refreshAt(static_cast<double>(now - clockOrigin) / ticksPerSecond);
            now = clockOrigin + ticks(display.refreshTime(refresh));
            refreshShown = refresh;
        }
        now += late();
        headless::setClock(now, ticksPerSecond);
    });
    headless::onWait([&](int64_t counter) {
        run.waits.push_back(counter);
        // The wait ends at `counter`, or a little after it.
        headless::setClock(std::max(platform::performanceCounter(), counter) + late(), ticksPerSecond);
        if (nextKey < keyScript.size() && keyScript[nextKey].afterWaits > 0 &&
            ++waitsSinceKey >= keyScript[nextKey].afterWaits)
            press(keyScript[nextKey]);
    });

    // The viewer brings the window back `minimisedSeconds` after the loop began to wait.
    headless::onWaitMessage([&] {
        ++run.messageWaits;
        now = platform::performanceCounter() + ticks(machine.minimisedSeconds);
        headless::setClock(now, ticksPerSecond);
        headless::postMessage(platform::WM_ACTIVATE, 1);
    });

    seen = &run.steps;
    escapeAfter = lastStep;
    escaped = false;
    nextKey = 0;
    waitsSinceKey = 0;
    ShellOptions options;
    options.controls = controlsWanted;
    options.observeStep = observeStep;
    options.startup = startShowOnce;
    options.drawsInFull = [] { return false; };  // the state is what is checked here, not the pictures
    run.exitCode = WinMain(options);
    stepCost = nullptr;
    seen = nullptr;
    headless::onPeek(nullptr);
    headless::onSwap(nullptr);
    headless::onWait(nullptr);
    headless::onWaitMessage(nullptr);
    return run;
}

// The capture tool's trace of the first `steps` steps as a display of `fps` Hz shows them, each
// line marked drawn as the player's lines are: what is compared is the show's state.
std::vector<std::string> captureTrace(int64_t steps, int fps = 60) {
    TempDir dir;
    const RunResult r = runInFolder(dir, tool, "--renderer software --size 64x48 --fps " + std::to_string(fps) +
                                                   " --end " + std::to_string(steps / 60.0) + " --trace trace.jsonl");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::ifstream in(dir.path() + "/trace.jsonl");
    const std::string onlyRun = "\"drawn\":false", drawn = "\"drawn\":true";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(onlyRun);
        if (at != std::string::npos) line.replace(at, onlyRun.size(), drawn);
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& reference() {
    static const std::vector<std::string> lines = captureTrace(stepsChecked);
    return lines;
}

class PacedPlayer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(reference().size(), static_cast<size_t>(stepsChecked)); }
};

// Every display shows frames of the same 60-step show: every step runs, in order, never more
// than a quarter of a step before its time, each the capture's step value for value; only the
// last step of a pass is drawn, within a step of the one due; while no step is due the player
// waits for exactly the next one.
TEST_F(PacedPlayer, EveryDisplayAndMachineRunsTheSixtyStepShow) {
    const Machine machines[] = {
        {"a 24 Hz display", 24, 0.002},   {"a 30 Hz display", 30, 0.002},   {"a 50 Hz display", 50, 0.002},
        {"a 60 Hz display", 60, 0.002},   {"a 75 Hz display", 75, 0.002},   {"a 120 Hz display", 120, 0.002},
        {"a 144 Hz display", 144, 0.002}, {"a 165 Hz display", 165, 0.002}, {"a 240 Hz display", 240, 0.002},
        {"no vertical sync, a fast GPU", 0, 0.001},
        {"a frame takes 45 ms to draw", 60, 0.045},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        const PlayerRun run = play(machine, stepsChecked - 1);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_GE(run.steps.size(), static_cast<size_t>(stepsChecked));

        int64_t drawn = 0;  // of the steps checked
        for (int64_t n = 0; n < stepsChecked; ++n) {
            const StepSeen& s = run.steps[static_cast<size_t>(n)];
            ASSERT_EQ(s.step, n) << "a step was skipped or run twice";
            ASSERT_EQ(s.line, reference()[static_cast<size_t>(n)]) << "step " << n;
            // No step runs more than a quarter of a step before its time (the band that keeps
            // a display's frames from juddering), and the one drawn is within a step of the
            // one due.
            const int64_t ahead = s.passClock - clockOrigin +
                                  static_cast<int64_t>(ShowClock::slack * ticksPerSecond / 60);
            ASSERT_LE(n, lastStepDue(ahead, ticksPerSecond)) << "step " << n << " ran before its time";
            const bool lastOfItsPass = static_cast<size_t>(n) + 1 == run.steps.size() ||
                                       run.steps[static_cast<size_t>(n) + 1].passClock != s.passClock;
            ASSERT_EQ(s.drawn, lastOfItsPass) << "step " << n;
            if (s.drawn) {
                const int64_t due = lastStepDue(s.passClock - clockOrigin, ticksPerSecond);
                ASSERT_LE(std::abs(n - due), 1) << "step " << n << " drawn when " << due << " was due";
            }
            drawn += s.drawn;
        }
        // The display shows every step when it refreshes at least 60 times a second, else one
        // frame per refresh (or per drawing, when that takes longer).
        const double framesPerSecond = machine.displayHz == 0 ? 60
                                       : machine.drawSeconds > 1 / machine.displayHz
                                           ? 1 / (std::ceil(machine.drawSeconds * machine.displayHz) / machine.displayHz)
                                           : std::min(machine.displayHz, 60.0);
        EXPECT_NEAR(static_cast<double>(drawn), framesPerSecond * stepsChecked / 60, 1.0);
        // Each drawn step is presented once, and nothing else is.
        const int64_t drawnInAll = std::count_if(run.steps.begin(), run.steps.end(), [](const StepSeen& s) { return s.drawn; });
        EXPECT_EQ(run.presents, drawnInAll);
        // A wait is for the moment a step falls due, and there is at most one between frames.
        for (size_t i = 0; i < run.waits.size(); ++i) {
            const int64_t next = lastStepDue(run.waits[i] - clockOrigin, ticksPerSecond);
            ASSERT_EQ(run.waits[i] - clockOrigin, stepDueAt(next, ticksPerSecond)) << "wait " << i;
        }
        EXPECT_LE(static_cast<int64_t>(run.waits.size()), drawnInAll + 1);
    }
}

// Displays near 60 Hz and above it, their refreshes at any phase of the show clock's steps,
// swaps and waits returning up to 2 ms late (6 ms near 60 Hz, where only the display's grid
// holds the frames' times), steps only run that take time: over a minute of show, each refresh
// shows the step after the one the refresh before showed, but for what the display's rate
// forces (a display below 60 Hz skips a step each time its refreshes slide across one, a
// display above it shows some steps twice). The drawn step stays within a step of the one due.
TEST_F(PacedPlayer, EveryRefreshShowsTheNextStepButForWhatTheDisplaysRateForces) {
    constexpr int64_t minute = 60 * 60;
    for (const double hz : {60000.0 / 1001, 60.0, 60.02, 75.0, 120.0, 144.0}) {
        // Late by up to 6 ms, beyond the band's quarter step, only where a frame still fits.
        for (const auto& [phase, late] : {std::pair{0.0, 0.0}, std::pair{0.0, 0.002}, std::pair{0.5, 0.002},
                                          std::pair{0.999, 0.001}, std::pair{0.25, 0.006}}) {
            if (late > 0.004 && hz > 61) continue;
            const std::string name = std::to_string(hz) + " Hz, refreshes " + std::to_string(phase) +
                                     " of a period after the clock's start, up to " + std::to_string(late * 1000) +
                                     " ms late";
            SCOPED_TRACE(name);
            Machine machine{name.c_str(), hz, 0.002};
            machine.phase = phase;
            machine.lateSeconds = late;
            machine.onlyRunSeconds = 0.0003;
            const PlayerRun run = play(machine, minute + 60);
            EXPECT_EQ(run.exitCode, 0);

            // The refreshes of the show's second second to its sixty-first.
            const int64_t first = static_cast<int64_t>(std::ceil(hz - phase)), count = static_cast<int64_t>(60 * hz);
            std::vector<int64_t> step(static_cast<size_t>(count), -1);  // the step each shows anew, or -1
            for (const Shown& s : run.shown)
                if (s.refresh >= first && s.refresh < first + count) step[static_cast<size_t>(s.refresh - first)] = s.step;
            int64_t repeats = 0, skipped = 0, previous = -1;
            for (int64_t i = 0; i < count; ++i) {
                const int64_t n = step[static_cast<size_t>(i)];
                if (n < 0) {
                    ++repeats;
                    continue;
                }
                if (previous >= 0) skipped += n - previous - 1;
                previous = n;
                // The frame was made after the refresh before: it shows about the step due then.
                const double due = (first + i - 1 + phase) * 60 / hz;
                ASSERT_LE(std::abs(static_cast<double>(n) - due), 1.5) << "refresh " << first + i << " shows step " << n;
            }
            const double steps = 60.0 * count / hz;
            EXPECT_LE(repeats, std::max(0.0, std::ceil(count - steps)) + 1);
            EXPECT_LE(skipped, std::max(0.0, std::ceil(steps - count)) + 1);
            std::printf("%s: %lld refreshes, %lld without a new step, %lld steps skipped\n", name.c_str(),
                        static_cast<long long>(count), static_cast<long long>(repeats), static_cast<long long>(skipped));
        }
    }
}

// The whole show and four seconds past its end, every step, from the capture at 5 frames a
// second (its last frame a fifth of a second before its end, so it runs to a frame past them).
constexpr int64_t wholeShowSteps = 246 * 60;
const std::vector<std::string>& wholeShow() {
    static const std::vector<std::string> lines = captureTrace(wholeShowSteps + 12, 5);
    return lines;
}

// A machine that stalls, for any time and across any cue's window, past the show's end too, or a
// window minimised for a while: the frame after it shows the step due by the clock, and that
// step and every one after it are the played show's, as the capture has them, since the steps
// that fell due meanwhile are passed over by a seek. The show never drifts off the soundtrack,
// and a minimised window waits for the viewer without running a step.
TEST_F(PacedPlayer, AfterAStallOrAMinimisedWindowTheShowIsThePlayedShowsAtTheStepDue) {
    ASSERT_GE(wholeShow().size(), static_cast<size_t>(wholeShowSteps));
    struct Row {
        std::string name;
        double at, seconds;
        bool minimise = false;
    };
    std::vector<Row> rows = {
        {"0.1 s", 3.0, 0.1},  {"0.5 s", 40.0, 0.5},  {"2 s", 60.0, 2.0},  {"30 s", 100.0, 30.0},
        {"2 s across the show's end", 241.0, 2.0},   {"minimised for 5 s", 50.0, 5.0, true},
    };
    // Each cue's window (the longest is a second long) lies wholly inside one stall.
    const double cueStarts[] = {18.5, 36.8, 55.08, 90.5, 96.0, 114.6, 151.3, 187.7, 206.0, 224.7};
    for (int cue = 0; cue < 10; ++cue)
        rows.push_back({"across cue " + std::to_string(cue + 1) + "'s window", cueStarts[cue] - 0.3, 1.6});

    // Each row on its own: a failed assertion ends its row, not the table.
    const auto check = [](const Row& row) {
        // Frames of a tenth of a second: six steps a pass, one drawn, so a run of minutes stays short.
        Machine machine{"a machine drawing 10 frames a second", 60, 0.1};
        (row.minimise ? machine.minimiseAt : machine.stallAt) = row.at;
        (row.minimise ? machine.minimisedSeconds : machine.stallSeconds) = row.seconds;
        const int64_t lastStep = static_cast<int64_t>((row.at + row.seconds + 1.5) * 60);
        const PlayerRun run = play(machine, lastStep);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_FALSE(run.steps.empty());

        int64_t passedOver = 0, firstAfter = -1, dueAfter = -1;
        const int64_t stallEnd = clockOrigin + static_cast<int64_t>((row.at + row.seconds) * ticksPerSecond);
        for (size_t i = 0; i < run.steps.size(); ++i) {
            const StepSeen& s = run.steps[i];
            ASSERT_LT(s.step, wholeShowSteps);
            ASSERT_EQ(s.line, wholeShow()[static_cast<size_t>(s.step)]) << "step " << s.step;
            if (i > 0) {
                ASSERT_GT(s.step, run.steps[i - 1].step) << "a step ran twice";
                passedOver += s.step - run.steps[i - 1].step - 1;
            }
            if (firstAfter < 0 && s.drawn && s.passClock >= stallEnd) {
                firstAfter = s.step;
                dueAfter = lastStepDue(s.passClock - clockOrigin, ticksPerSecond);
            }
        }
        EXPECT_EQ(firstAfter, dueAfter) << "the first frame after it shows the step due";
        // A stall passes over what a pass does not catch up; a minimised window all it missed.
        const double missed = row.seconds * 60 - (row.minimise ? 0 : ShowClock::maxStepsPerPass);
        EXPECT_NEAR(static_cast<double>(passedOver), std::max(0.0, missed), 7.0);
        EXPECT_EQ(run.messageWaits, row.minimise ? 1 : 0) << "a minimised window waits once, without spinning";
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

// The viewer's keys go through the window procedure to the player with --controls, and each
// move lands on its step as the played show has it; without --controls they change nothing.
TEST_F(PacedPlayer, KeysMoveTheShowOnlyWithControls) {
    const Machine machine{"a 60 Hz display", 60, 0.002};
    keyScript = {
        {0x27, false, 100},        // Right: 5 s on, from the step shown
        {0x20, false, 410},        // Space: pause ...
        {0x20, false, 0, 120},     // ... and two seconds of waits later, Space again
        {0x25, true, 430},         // Shift+Left: 30 s back, so the start
        {0x4C, false, 1100},       // L, near segment 1's end: loops it, so step 0 follows 1109
        {0x22, false, 60},         // Page Down, on the loop's second lap: segment 2, out of the loop
        {'Q', false, 1115},        // a key that is none of the player's
    };
    const int64_t segment2 = 1110;  // 18.5 s, the first step of segment 2's cue window
    for (const bool controls : {true, false}) {
        SCOPED_TRACE(controls ? "with --controls" : "without");
        controlsWanted = controls;
        const PlayerRun run = play(machine, controls ? segment2 + 20 : 590);
        controlsWanted = false;
        EXPECT_EQ(run.exitCode, 0);
        if (!controls) {
            // The show as the capture has it, every step once in order.
            ASSERT_GE(run.steps.size(), 591u);
            for (int64_t n = 0; n <= 590; ++n) ASSERT_EQ(run.steps[static_cast<size_t>(n)].line, reference()[static_cast<size_t>(n)]);
            continue;
        }
        std::vector<int64_t> order;
        for (const StepSeen& s : run.steps) {
            if (s.step < stepsChecked) {
                ASSERT_EQ(s.line, reference()[static_cast<size_t>(s.step)]) << "step " << s.step;
            }
            order.push_back(s.step);
        }
        // The step run after the first run of `step` (the show plays over the start's steps
        // again after Shift+Left, and the loop's second lap over its first), or after its last.
        const auto after = [&](int64_t step) {
            const auto at = std::find(order.begin(), order.end(), step);
            return at == order.end() || at + 1 == order.end() ? int64_t{-1} : *(at + 1);
        };
        const auto afterLast = [&](int64_t step) {
            const auto at = std::find(order.rbegin(), order.rend(), step);
            return at == order.rend() || at == order.rbegin() ? int64_t{-1} : *(at - 1);
        };
        EXPECT_EQ(after(100), 400);
        EXPECT_EQ(after(410), 411) << "paused, and went on from the step after";
        EXPECT_EQ(after(430), 0);
        EXPECT_EQ(after(segment2 - 1), 0) << "L looped segment 1";
        EXPECT_EQ(afterLast(60), segment2);
        EXPECT_EQ(std::count(order.begin(), order.end(), segment2 - 1), 1) << "the loop ended at Page Down";
        EXPECT_EQ(order.back(), segment2 + 20);
        // No step ran while paused: two seconds of waits lie between 410 and 411.
        const auto paused = std::find(order.begin(), order.end(), 410) - order.begin();
        EXPECT_GE(run.steps[static_cast<size_t>(paused) + 1].passClock - run.steps[static_cast<size_t>(paused)].passClock,
                  2 * ticksPerSecond - ticksPerSecond / 10);
    }
    keyScript.clear();
}

}  // namespace
