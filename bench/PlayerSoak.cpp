// A long watch with seeks: the demo's own loop on the headless platform, with --controls and the
// soundtrack through the headless output, in virtual time. Every few seconds of show the viewer
// seeks, pauses, steps, loops, or the machine stalls or the window is minimised, by a fixed
// random sequence. The process's resident memory is read every minute of show; it must stay
// flat after the first minute, and every frame sampled along the way must show the played
// show's state at its step.
// Run: bench/bench_player_soak [--data DIR] [--minutes N] [--size WxH] [--allow-kib N]
// Exit status 0 when memory stayed within the allowance and every sample matched, 1 otherwise.
#include "app/Loop.h"
#include "app/PlayerMessages.h"
#include "app/Shell.h"
#include "app/ShowClock.h"
#include "app/ShowSeek.h"
#include "app/headless/Headless.h"
#include "app/headless/HeadlessAudio.h"
#include "base/Globals.h"
#include "demo/ShowState.h"
#include "demo/Trace.h"
#include "music/Music.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t ticksPerSecond = 1000000000;  // the virtual clock counts nanoseconds
constexpr int64_t refresh = ticksPerSecond / 60;
constexpr int64_t framesPerStep = 735;          // the soundtrack's frames a step, at 44100 Hz

long residentKiB() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// The C heap's bytes in use (printed beside the resident size, which also moves with the pages
// the allocator keeps or gives back).
long heapInUseKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// The viewer and the machine, by a fixed sequence.
struct Viewer {
    uint32_t state = 20261213u;
    uint32_t next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

struct Soak {
    double minutes = 30;
    int width = 96, height = 72;
    long allowKiB = 4096;

    int64_t now = 0;               // the virtual clock
    int64_t nextAction = 0;        // when the viewer acts next
    int64_t actions = 0, stalls = 0, minimised = 0;
    bool restoreAsked = false;
    Viewer viewer;
    std::vector<std::pair<int64_t, std::string>> samples;  // drawn steps and their trace lines
    std::vector<long> resident;                              // KiB, at the end of each minute
    std::vector<long> heapInUse;                             // KiB, at the end of each minute
    int64_t nextMinute = 60 * ticksPerSecond;
    bool done = false;

    void key(uintptr_t virtualKey, bool shift = false) {
        if (shift) headless::postMessage(platform::WM_KEYDOWN, platform::VK_SHIFT);
        headless::postMessage(platform::WM_KEYDOWN, virtualKey);
        headless::postMessage(platform::WM_KEYUP, virtualKey);
        if (shift) headless::postMessage(platform::WM_KEYUP, platform::VK_SHIFT);
    }

    // One of the viewer's moves, or a stall or a minimised window.
    void act() {
        ++actions;
        switch (viewer.next(11)) {
        case 0: key(platform::VK_LEFT, viewer.next(2)); break;
        case 1: key(platform::VK_RIGHT, viewer.next(2)); break;
        case 2: key(platform::VK_PRIOR); break;
        case 3: key(platform::VK_NEXT); break;
        case 4: key(platform::VK_HOME); break;
        case 5: key(platform::VK_SPACE); break;  // pause or play on
        case 6: key(platform::VK_SPACE); key(platform::VK_OEM_PERIOD); key(platform::VK_OEM_PERIOD); break;
        case 7: key('L'); break;
        case 8:  // a seek from the page's bar, anywhere in the show
            headless::postMessage(WM_PLAYER, 2, static_cast<intptr_t>(viewer.next(showLengthSteps)));
            break;
        case 9:  // the machine stalls for up to 20 s
            ++stalls;
            now += static_cast<int64_t>(viewer.next(20000)) * (ticksPerSecond / 1000);
            break;
        default:  // minimised; brought back when the loop waits for it
            ++minimised;
            headless::postMessage(platform::WM_ACTIVATE, 0x10000);
            break;
        }
        nextAction = now + (2 + viewer.next(5)) * ticksPerSecond;
    }

    // A present on a 60 Hz display: the clock moves on to the next refresh, and the frame is
    // sampled every ten seconds.
    void presented(int64_t step) {
        if (samples.size() < static_cast<size_t>(now / (10 * ticksPerSecond)) + 1)
            samples.push_back({step, formatTraceLine(readTraceRecord(step))});
        advance(std::max(platform::performanceCounter(), now) + refresh);
    }

    // The clock moves on to `to` (a present, or a wait while nothing is due or the show is
    // paused): the soundtrack is pulled for the time that passed, the memory read at each minute,
    // and the viewer acts when due.
    void advance(int64_t to) {
        pullSound(now, to);
        now = to;
        if (now >= nextMinute) {
            resident.push_back(residentKiB());
            heapInUse.push_back(heapInUseKiB());
            std::printf("minute %3zu: resident %7ld KiB, heap in use %6ld KiB, %5lld moves\n", resident.size(),
                        resident.back(), heapInUse.back(), static_cast<long long>(actions));
            std::fflush(stdout);
            nextMinute += 60 * ticksPerSecond;
        }
        if (!done && now >= static_cast<int64_t>(minutes * 60 * ticksPerSecond)) {
            done = true;
            headless::postMessage(platform::WM_KEYDOWN, platform::VK_ESCAPE);
        } else if (!done && now >= nextAction) {
            act();
        }
        headless::setClock(now, ticksPerSecond);
    }

    void pullSound(int64_t from, int64_t to) {
        static std::vector<int16_t> frames;
        const int64_t count = (to - from) / (ticksPerSecond / 60) * framesPerStep;
        frames.resize(static_cast<size_t>(framesPerStep) * 2);
        for (int64_t pulled = 0; pulled < count; pulled += framesPerStep)
            headlessAudio::pull(frames.data(), static_cast<int>(framesPerStep));
    }
};

Soak soak;

void observe(int64_t step, bool drawn) {
    if (drawn) soak.presented(step);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--minutes")) soak.minutes = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &soak.width, &soak.height);
        else if (!std::strcmp(argv[i], "--allow-kib")) soak.allowKiB = std::atol(argv[i + 1]);
    }
    if (!(soak.minutes >= 2) || soak.width < 1 || soak.height < 1 || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_player_soak [--data DIR] [--minutes N (2 or more)] [--size WxH] [--allow-kib N]\n");
        return 2;
    }
    std::printf("The player over %.0f minutes of show in virtual time at %dx%d, a move every 2 to 6 s:\n", soak.minutes,
                soak.width, soak.height);

    headless::reset();
    headless::recordCalls(false);  // a line a present would be a leak of the soak's own
    headlessAudio::reset();
    resetShellGlobals();
    launchSettings.width = soak.width;
    launchSettings.height = soak.height;
    launchSettings.fullscreen = false;
    launchSettings.noSound = false;
    headless::setClock(0, ticksPerSecond);
    openMusic();
    if (launchSettings.noSound) {
        std::fprintf(stderr, "bench_player_soak: the headless sound output did not open\n");
        return 1;
    }
    if (!createGLWindow(demoTitle, soak.width, soak.height, launchSettings.colorBits, false, startDemo)) return 1;
    setStartupView();
    const ShowState start = showState;
    playMusic();
    platform::setSwapInterval(1);
    // A minimised window is brought back 1 to 30 s after the loop begins to wait for it.
    headless::onWaitMessage([] {
        soak.now = std::max(platform::performanceCounter(), soak.now) +
                   (1 + soak.viewer.next(30)) * ticksPerSecond;
        headless::setClock(soak.now, ticksPerSecond);
        headless::postMessage(platform::WM_ACTIVATE, 1);
    });
    headless::onWait([](int64_t counter) { soak.advance(std::max(counter, soak.now)); });
    ShellOptions options;
    options.controls = true;
    options.observeStep = observe;
    options.drawsInFull = [] { return false; };  // every GL call made, almost nothing rasterised
    soak.nextAction = 5 * ticksPerSecond;
    runFrameLoop(options);
    headless::onWaitMessage(nullptr);
    headless::onWait(nullptr);
    killGLWindow();

    // Each sampled frame against the show put at its step by a fresh seek.
    int mismatches = 0;
    ShowSeeker seeker(start);
    for (const auto& [step, line] : soak.samples) {
        seeker.reach(step);
        runStepAsPlayed(step);
        if (formatTraceLine(readTraceRecord(step)) != line) {
            if (++mismatches <= 5) std::printf("step %lld is not the played show's\n", static_cast<long long>(step));
        }
    }
    const long first = soak.resident.empty() ? -1 : soak.resident.front();
    const long last = soak.resident.empty() ? -1 : soak.resident.back();
    const bool flat = first > 0 && last - first <= soak.allowKiB;
    const long heapFirst = soak.heapInUse.empty() ? -1 : soak.heapInUse.front();
    const long heapLast = soak.heapInUse.empty() ? -1 : soak.heapInUse.back();
    std::printf("%lld moves (%lld stalls, %lld minimised), %zu frames sampled, %d not the played show's;\n"
                "heap in use %ld KiB after the first minute, %ld KiB at the end: %+ld KiB;\n"
                "resident %ld KiB after the first minute, %ld KiB at the end: %+ld KiB (allowed %+ld): %s\n",
                static_cast<long long>(soak.actions), static_cast<long long>(soak.stalls),
                static_cast<long long>(soak.minimised), soak.samples.size(), mismatches, heapFirst, heapLast,
                heapLast - heapFirst, first, last, last - first,
                soak.allowKiB, flat && mismatches == 0 ? "pass" : "FAIL");
    return flat && mismatches == 0 ? 0 : 1;
}
