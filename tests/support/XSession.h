// Child processes and a private X server for the tests that drive the real program: Xvfb on a
// display it picks itself, openbox when a test needs a window manager, xdotool to find windows
// and type into them. POSIX only (the tests that use it run under Xvfb).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// How a child is started besides its argv.
struct ChildOptions {
    // "NAME=value" entries added to the inherited environment (replacing a same-named entry).
    std::vector<std::string> environment;
    // File for the child's standard output; empty: /dev/null.
    std::string stdoutPath;
    // File for its standard error; empty: /dev/null; the same path as stdoutPath: one file for both.
    std::string stderrPath;
    // One more descriptor the child keeps open (every other one above 2 is closed); -1: none.
    int keepFd = -1;
};

// Starts argv[0] (searched on PATH) as the leader of a new process group, standard input from
// /dev/null, sent SIGTERM should this process die first; returns its pid, or -1 when fork fails.
pid_t spawnChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Waits up to `timeout` for the child to end and reaps it: its exit code, 128 + the signal that
// ended it, or -1 when it still runs at the deadline (or pid is not a child of this process).
int waitChild(pid_t pid, std::chrono::milliseconds timeout);

// Ends the child's whole process group (SIGTERM, SIGKILL after `grace`), reaps it, sets pid to -1.
void stopChild(pid_t& pid, std::chrono::milliseconds grace = std::chrono::seconds(2));

// Runs argv (environment entries as in ChildOptions) and returns its standard output, standard
// error discarded; a command still running after `timeout` is stopped with what it printed so far.
std::string captureOutput(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

// An Xvfb server of its own (and openbox on it when asked), stopped with everything on it when
// the object goes.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb at width x height x 24 on a free display (-displayfd, so parallel test processes
    // never pick the same one); with `windowManager`, openbox too, ready once it owns
    // _NET_SUPPORTING_WM_CHECK. False, with the reason in error(), when either does not come up.
    bool start(int width, int height, bool windowManager);
    // Stops openbox and Xvfb (a no-op when not started).
    void stop();

    // ":<n>", empty before start().
    const std::string& display() const { return display_; }
    // "DISPLAY=:<n>", for a child's environment.
    std::string displayEntry() const { return "DISPLAY=" + display_; }
    bool hasWindowManager() const { return wm_ > 0; }
    // Why start() failed.
    const std::string& error() const { return error_; }

    // captureOutput() of argv with DISPLAY set to this server.
    std::string run(const std::vector<std::string>& argv) const;

private:
    pid_t xvfb_ = -1, wm_ = -1;
    std::string display_, error_;
};

// The ids of the windows on the server titled `title`, the whole title (xdotool compares it
// without regard to case), in xdotool's order; only mapped ones when `visibleOnly`.
std::vector<std::string> findWindows(const XServer& x, const std::string& title, bool visibleOnly);

// Gives `window` the input focus, through the window manager when there is one, and waits for it.
void focusWindow(const XServer& x, const std::string& window);

// Types `keys` (xdotool key names, space-separated) as a viewer would: into `window` after
// focusing it, or into whatever has the focus when `window` is empty.
void typeKeys(const XServer& x, const std::string& window, const std::string& keys);
