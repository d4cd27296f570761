// The real program under Xvfb, used as a viewer would: the start-up dialog found by its title,
// choices made through mnemonics and Enter, the demo window measured with xwininfo, Escape or
// closing to end, message boxes answered. Each test gets its own X server on a free display
// with openbox managing focus and full screen.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const title = "Tarnquil : Vesperine";
const int screenWidth = 1024, screenHeight = 768;

// Starts argv with stdout and stderr into `output` (when given); returns the child's pid.
pid_t spawn(const std::vector<std::string>& argv, const std::string& output = "", int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    if (!output.empty()) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
    } else {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits for the child to end; the exit code, or -1 on a timeout or a signal.
int waitExit(pid_t pid, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 || Clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A command's standard output (DISPLAY is the test's own X server).
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry(const std::string& windowId) {
    Geometry g;
    std::istringstream in(run(windowId == "root" ? "xwininfo -root" : "xwininfo -id " + windowId));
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

std::vector<std::string> visibleWindows(const std::string& name) {
    std::vector<std::string> ids;
    std::istringstream in(run("xdotool search --onlyvisible --name '^" + name + "$'"));
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
}

// How many different colours a window shows now (a sample grid of its client area).
int distinctColours(const std::string& windowId) {
    Display* display = XOpenDisplay(nullptr);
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
            if (!fs::exists(bin / needed)) GTEST_SKIP() << "the generated show is not built: no " << (bin / needed);

        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24", "-nolisten", "tcp",
                       "-noreset"},
                      "", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) > 0) {
                char c;
                if (read(fds[0], &c, 1) != 1) break;
                number += c;
            }
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
        display_ = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", display_.c_str(), 1);

        wm_ = spawn({"openbox", "--sm-disable"});
        // The window manager is up once it owns the screen's selection.
        ASSERT_TRUE(until(10, [] { return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }))
            << "openbox did not start";
    }

    void TearDown() override {
        stop(demo_);
        stop(wm_);
        stop(xvfb_);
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
    std::string startToDialog() {
        ScopedWorkingDirectory elsewhere(start_.path());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to look for
        demo_ = spawn({VESPERINE_PROGRAM}, log_);
        std::string dialog;
        until(30, [&] {
            const auto ids = visibleWindows(title);
            if (!ids.empty()) dialog = ids.front();
            return !dialog.empty();
        });
        if (!dialog.empty()) activate(dialog);
        return dialog;
    }

    static void activate(const std::string& window) { run("xdotool windowactivate --sync " + window); }
    static void keys(const std::string& names) { run("xdotool key --delay 60 " + names); }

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
        const int code = waitExit(demo_, seconds);
        if (code != -1) demo_ = -1;
        return code;
    }

    std::string output() const { return readFile(log_); }

    TempDir start_;
    std::string log_ = start_.file("vesperine.log");
    std::string display_;
    pid_t xvfb_ = -1, wm_ = -1, demo_ = -1;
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
        code = waitExit(demo_, 0);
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
    EXPECT_TRUE(waitExit(demo_, 0.3) == -1) << "the box waits for an answer";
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

}  // namespace
