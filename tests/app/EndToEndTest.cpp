// The real program under Xvfb, used as a viewer would: the start-up dialog found by its title,
// choices made through mnemonics and Enter, the demo window measured with xwininfo, Escape or
// closing to end, message boxes answered. Each test gets its own X server on a free display
// with openbox managing focus and full screen.
#include "tests/support/LoopReport.h"
#include "tests/support/PlayerMessages.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const char* const title = "Tarnquil : Vesperine";
const int screenWidth = 1024, screenHeight = 768;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path bin = fs::path(VESPERINE_PROGRAM).parent_path();
        for (const char* needed : {"data/track.mp3", "data/amorp.qzt", "res/dialog.bmp"})
            ASSERT_TRUE(fs::exists(bin / needed)) << "the generated show is not built: no " << (bin / needed);
        // A server of this test's own, with openbox managing focus and full screen.
        ASSERT_TRUE(x_.start(screenWidth, screenHeight, true)) << x_.error();
    }

    void TearDown() override {
        stopChild(demo_);
        x_.stop();
    }

    template <class Condition>
    static bool until(double seconds, Condition condition) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Starts the program (from an unrelated folder: it must find its data itself) and waits
    // for the dialog; returns the dialog's window id.
    std::string startToDialog(const std::vector<std::string>& arguments = {},
                              const std::vector<std::string>& environment = {}) {
        ScopedWorkingDirectory elsewhere(start_.path());
        ChildOptions options;
        options.environment = {x_.displayEntry(), "SDL_AUDIODRIVER=dummy",
                               "NO_AT_BRIDGE=1"};  // no accessibility bus to look for
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        options.stdoutPath = options.stderrPath = log_;
        std::vector<std::string> argv = {VESPERINE_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        demo_ = spawnChild(argv, options);
        std::string dialog;
        until(30, [&] {
            const auto ids = visibleWindows(title);
            if (!ids.empty()) dialog = ids.front();
            return !dialog.empty();
        });
        if (!dialog.empty()) activate(dialog);
        return dialog;
    }

    std::vector<std::string> visibleWindows(const std::string& name) const { return findWindows(x_, name, true); }
    void activate(const std::string& window) const { focusWindow(x_, window); }
    void keys(const std::string& names) const { typeKeys(x_, "", names); }

    // Where a window's client area is on the screen ("root": the screen itself), by xwininfo.
    Geometry geometry(const std::string& windowId) const {
        Geometry g;
        std::istringstream in(x_.run(windowId == "root" ? std::vector<std::string>{"xwininfo", "-root"}
                                                        : std::vector<std::string>{"xwininfo", "-id", windowId}));
        std::string line;
        while (std::getline(in, line)) {
            auto value = [&](const char* key, int* out) {
                const size_t at = line.find(key);
                if (at != std::string::npos) *out = std::atoi(line.c_str() + at + std::strlen(key));
            };
            value("Absolute upper-left X:", &g.x);
            value("Absolute upper-left Y:", &g.y);
            value("Width:", &g.width);
            value("Height:", &g.height);
        }
        return g;
    }

    // How many different colours a window shows now (a sample grid of its client area).
    int distinctColours(const std::string& windowId) const {
        Display* display = XOpenDisplay(x_.display().c_str());
        if (!display) return 0;
        const Window window = static_cast<Window>(std::stoul(windowId));
        XWindowAttributes attributes;
        int count = 0;
        if (XGetWindowAttributes(display, window, &attributes)) {
            if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
                std::vector<unsigned long> seen;
                for (int y = 0; y < attributes.height; y += 8)
                    for (int x = 0; x < attributes.width; x += 8) {
                        const unsigned long pixel = XGetPixel(image, x, y);
                        if (std::find(seen.begin(), seen.end(), pixel) == seen.end()) seen.push_back(pixel);
                    }
                count = static_cast<int>(seen.size());
                XDestroyImage(image);
            }
        }
        XCloseDisplay(display);
        return count;
    }

    // The server's screen saver: on or not, and how long the server has gone without input.
    struct SaverState {
        bool on = false;
        unsigned long idleMs = 0;
    };
    SaverState screenSaver() const {
        SaverState state;
        if (Display* display = XOpenDisplay(x_.display().c_str())) {
            XScreenSaverInfo info{};
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) {
                state.on = info.state == ScreenSaverOn;
                state.idleMs = info.idle;
            }
            XCloseDisplay(display);
        }
        return state;
    }
    // Makes the screen saver start after `seconds` without input.
    void setScreenSaverTimeout(int seconds) const {
        if (Display* display = XOpenDisplay(x_.display().c_str())) {
            XSetScreenSaver(display, seconds, 0, PreferBlanking, AllowExposures);
            XCloseDisplay(display);
        }
    }

    // The demo window: a visible window with the title that is not the dialog.
    std::string waitDemoWindow(const std::string& dialog) {
        std::string found;
        until(90, [&] {
            for (const std::string& id : visibleWindows(title))
                if (id != dialog) found = id;
            return !found.empty();
        });
        return found;
    }

    int waitDemoExit(double seconds = 30) {
        const int code = waitChild(demo_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::duration<double>(seconds)));
        if (code != -1) demo_ = -1;
        return code;
    }

    std::string output() const { return readFile(log_); }

    // The program's messages, each line handed out once.
    OutputLines lines_{[this] { return output(); }};

    XServer x_;
    TempDir start_;
    std::string log_ = start_.file("vesperine.log");
    pid_t demo_ = -1;
};

TEST_F(EndToEnd, EscapeInTheDialogDoesNothingAndAbortMissionExitsWithoutAWindow) {
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(visibleWindows(title), std::vector<std::string>{dialog}) << "Escape must leave the dialog up";

    keys("alt+a");
    bool otherWindow = false;
    int code = -1;
    until(20, [&] {
        for (const std::string& id : visibleWindows(title)) otherWindow = otherWindow || id != dialog;
        code = waitChild(demo_, 0ms);
        return code != -1;
    });
    if (code != -1) demo_ = -1;
    EXPECT_EQ(code, 0) << output();
    EXPECT_FALSE(otherWindow);
}

TEST_F(EndToEnd, ClosingTheDialogExitsWithZero) {
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("alt+w alt+F4");  // a ticked box changes nothing: closing starts nothing
    EXPECT_EQ(waitDemoExit(), 0) << output();
    EXPECT_EQ(output().find("ERROR"), std::string::npos);
}

TEST_F(EndToEnd, WindowedModeGivesA640x480ClientAreaAndEscapeEndsWithZero) {
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("alt+w Return");
    const std::string window = waitDemoWindow(dialog);
    ASSERT_FALSE(window.empty()) << output();
    const Geometry g = geometry(window);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    // The frame's corner sits where a centred client area would begin: the client is off
    // centre to the right and down by the frame.
    EXPECT_GE(g.x, screenWidth / 2 - 640 / 2);
    EXPECT_GT(g.y, screenHeight / 2 - 480 / 2);
    // Frames reach the window: the show's pictures, not a cleared or empty client area.
    int colours = 0;
    EXPECT_TRUE(until(30, [&] { return (colours = distinctColours(window)) >= 16; })) << colours << " colours";

    activate(window);
    keys("Escape");
    EXPECT_EQ(waitDemoExit(), 0) << output();
}

// The program paces the show by its own clock: 60 steps for every second of wall clock and at
// most one frame per step, whatever the display; with --free-run it draws every step it runs.
TEST_F(EndToEnd, TheShowRunsSixtyStepsASecondAndTheUnpacedLoopOneAFrame) {
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "unpaced" : "paced");
        const std::string dialog = startToDialog(free ? std::vector<std::string>{"--free-run"} : std::vector<std::string>{},
                                                 {"VESPERINE_FRAME_RATE=1"});
        ASSERT_FALSE(dialog.empty()) << output();
        keys("alt+w Return");
        const std::string window = waitDemoWindow(dialog);
        ASSERT_FALSE(window.empty()) << output();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        activate(window);
        keys("Escape");
        ASSERT_EQ(waitDemoExit(), 0) << output();
        const LoopReport r = parseLoopReport(output());
        ASSERT_GE(r.frames, 1) << "no loop report in:\n" << output();
        expectPacing(r, free);
    }
}

// With --controls the viewer's keys pause, seek, step and loop, and each move names the step it
// lands on; without, the same keys change nothing and the show keeps the wall clock's pace.
TEST_F(EndToEnd, WithControlsTheKeysMoveTheShowAndWithoutThemNothing) {
    const std::string dialog = startToDialog({"--controls"});
    ASSERT_FALSE(dialog.empty()) << output();
    keys("alt+w alt+n Return");
    const std::string window = waitDemoWindow(dialog);
    ASSERT_FALSE(window.empty()) << output();
    activate(window);

    checkPlayerKeyMoves([&](const std::string& k) { keys(k); }, lines_, 30, [&] { return output(); });
    keys("Escape");
    EXPECT_EQ(waitDemoExit(), 0) << output();

    // Without --controls.
    log_ = start_.file("plain.log");
    const std::string plain = startToDialog({}, {"VESPERINE_FRAME_RATE=1"});
    ASSERT_FALSE(plain.empty()) << output();
    keys("alt+w alt+n Return");
    const std::string plainWindow = waitDemoWindow(plain);
    ASSERT_FALSE(plainWindow.empty()) << output();
    activate(plainWindow);
    keys("space Home Next l");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    keys("Escape");
    ASSERT_EQ(waitDemoExit(), 0) << output();
    const std::string log = output();
    for (const char* said : {"vesperine: at ", "vesperine: paused", "vesperine: looping"})
        EXPECT_EQ(log.find(said), std::string::npos) << "a key moved the show without --controls:\n" << log;
    const LoopReport r = parseLoopReport(log);
    ASSERT_GE(r.frames, 1) << log;
    expectPacing(r, false);
}

TEST_F(EndToEnd, The800x600ChoiceThroughItsMnemonicAndClosingTheWindowEndsWithZero) {
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("8 w Return");  // without Alt, as in a Win32 dialog
    const std::string window = waitDemoWindow(dialog);
    ASSERT_FALSE(window.empty()) << output();
    const Geometry g = geometry(window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);

    activate(window);
    keys("alt+F4");
    EXPECT_EQ(waitDemoExit(), 0) << output();
}

TEST_F(EndToEnd, FullScreenAtASizeTheDisplayCannotGiveShowsTheBoxAndExitsWithZero) {
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("alt+8 Return");  // 800 x 600 full screen on a 1024 x 768 display with no other mode
    std::vector<std::string> boxes;
    ASSERT_TRUE(until(60, [&] { return !(boxes = visibleWindows("ERROR")).empty(); })) << output();
    EXPECT_NE(output().find("ERROR: Program Will Now Close."), std::string::npos) << output();
    EXPECT_TRUE(waitChild(demo_, 300ms) == -1) << "the box waits for an answer";
    // No window was made: no fallback to a normal window.
    for (const std::string& id : visibleWindows(title)) EXPECT_EQ(id, dialog);

    activate(boxes.front());
    keys("Return");
    EXPECT_EQ(waitDemoExit(), 0) << output();
}

TEST_F(EndToEnd, FullScreenAtTheDisplaySizeCoversTheScreenAndRestoresIt) {
    const Geometry rootBefore = geometry("root");
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("alt+1 Return");
    const std::string window = waitDemoWindow(dialog);
    ASSERT_FALSE(window.empty()) << output();
    Geometry g;
    EXPECT_TRUE(until(10, [&] {
        g = geometry(window);
        return g.x == 0 && g.y == 0 && g.width == screenWidth && g.height == screenHeight;
    })) << g.x << "," << g.y << " " << g.width << "x" << g.height;

    activate(window);
    keys("Escape");
    EXPECT_EQ(waitDemoExit(), 0) << output();
    const Geometry rootAfter = geometry("root");
    EXPECT_EQ(rootAfter.width, rootBefore.width);
    EXPECT_EQ(rootAfter.height, rootBefore.height);
    EXPECT_EQ(rootAfter.width, screenWidth);
}

// While the demo has the focus the screen saver never starts; minimised, it starts as usual;
// back in front, it is kept away again.
TEST_F(EndToEnd, ScreenSaverIsRefusedOnlyWhileTheDemoHasTheFocus) {
    setScreenSaverTimeout(1);
    const std::string dialog = startToDialog();
    ASSERT_FALSE(dialog.empty()) << output();
    keys("alt+w alt+n Return");
    const std::string window = waitDemoWindow(dialog);
    ASSERT_FALSE(window.empty()) << output();
    activate(window);
    keys("shift");  // the idle time counts from here, with the demo in front

    SaverState saver;
    ASSERT_TRUE(until(10, [&] { return (saver = screenSaver()).idleMs >= 2500; }));
    EXPECT_FALSE(saver.on) << "idle for " << saver.idleMs << " ms with the demo in front";

    x_.run({"xdotool", "windowminimize", window});
    EXPECT_TRUE(until(10, [&] { return screenSaver().on; })) << "the screen saver never started while minimised";

    activate(window);
    EXPECT_TRUE(until(10, [&] { return !screenSaver().on; }));
    keys("shift");
    ASSERT_TRUE(until(10, [&] { return (saver = screenSaver()).idleMs >= 2500; }));
    EXPECT_FALSE(saver.on) << "idle for " << saver.idleMs << " ms with the demo back in front";

    keys("Escape");
    EXPECT_EQ(waitDemoExit(), 0) << output();
}

}  // namespace
