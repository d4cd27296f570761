// The player's processor time over seconds of show, paced by the show clock against the free
// run, each in a process of its own on the headless platform (offscreen GL, no display): a 160x120
// window, no sound, the real clock. The paced player sleeps while no step is due; the unpaced loop
// draws as fast as it can.
// Run: bench/bench_player_cpu [--data DIR] [--seconds N] [--size WxH]
#include "app/Shell.h"
#include "app/headless/Headless.h"
#include "base/Globals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double processSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int presents = 0;

// Plays the show for `seconds` of wall clock in this process and prints what it cost.
int play(bool free, double seconds, int width, int height) {
    headless::reset();
    resetShellGlobals();
    launchSettings.width = width;
    launchSettings.height = height;
    launchSettings.fullscreen = false;
    launchSettings.noSound = true;
    if (!createGLWindow(demoTitle, width, height, launchSettings.colorBits, false, startDemo)) return 1;
    setStartupView();
    if (!free) platform::setSwapInterval(1);

    const auto begun = std::chrono::steady_clock::now();
    const double cpuBegun = processSeconds();
    bool asked = false;
    headless::onSwap([] { ++presents; });
    headless::onPeek([&] {
        if (asked || std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() < seconds) return;
        asked = true;
        headless::postMessage(platform::WM_KEYDOWN, platform::VK_ESCAPE);
    });
    ShellOptions options;
    options.paced = !free;
    runFrameLoop(options);
    const double cpu = processSeconds() - cpuBegun;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    killGLWindow();
    std::printf("%-9s %6.1f s of show, %6d frames presented (%5.1f a second), processor %6.2f s: %5.1f%% of a core\n",
                free ? "unpaced" : "paced", wall, presents, presents / wall, cpu, 100.0 * cpu / wall);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = VESPERINE_DATA_DIR;
    double seconds = 20.0;
    int width = 160, height = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--data")) dataDir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }
    if (!(seconds > 0.0) || width < 1 || height < 1 || chdir(dataDir) != 0) {
        std::fprintf(stderr, "usage: bench_player_cpu [--data DIR] [--seconds N] [--size WxH]\n");
        return 2;
    }
    std::printf("The player over %.0f s of show at %dx%d, windowed, no sound (headless, offscreen GL):\n", seconds, width,
                height);
    std::fflush(stdout);
    // One process per mode: the show's data loads once per process.
    for (const bool free : {false, true}) {
        const pid_t child = fork();
        if (child == 0) std::_Exit(play(free, seconds, width, height));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_player_cpu: the %s run failed\n", free ? "free" : "paced");
            return 1;
        }
    }
    return 0;
}
