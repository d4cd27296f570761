#include "tests/support/XSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The inherited environment with `entries` ("NAME=value") added, each replacing its namesake.
std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& added : entries)
            replaced = replaced || added.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) result.push_back(entry);
    }
    result.insert(result.end(), entries.begin(), entries.end());
    return result;
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (const std::string& s : strings) result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

// fork + exec with everything the child needs prepared before the fork; outFd and errFd
// (-1: /dev/null) become its standard output and error, keepFd stays open across exec.
pid_t forkExec(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int outFd,
               int errFd, int keepFd) {
    if (argv.empty()) return -1;
    const std::vector<std::string> env = environmentWith(environment);
    std::vector<char*> args = pointers(argv), envp = pointers(env);
    const pid_t parent = getpid();
    const long maxFd = std::min(sysconf(_SC_OPEN_MAX), 4096L);

    const pid_t pid = fork();
    if (pid != 0) {
        if (pid > 0) setpgid(pid, pid);  // also here, so a stop right after the fork reaches the group
        return pid;
    }
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // no Xvfb or program outlives a test process that dies
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(errFd >= 0 ? errFd : null, 2);
    for (int fd = 3; fd < maxFd; ++fd)
        if (fd != keepFd) close(fd);
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

int openForWriting(const std::string& path) {
    return path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Whether pid is a child of ours that has not been reaped yet; `ended` tells whether it has exited
// (left unreaped, so its pid and process group cannot be taken by another process meanwhile).
bool unreapedChild(pid_t pid, bool* ended) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    *ended = info.si_pid == pid;
    return true;
}

template <class Condition>
bool within(std::chrono::milliseconds timeout, Condition condition) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// `text` as an extended regular expression that matches it literally.
std::string literalPattern(const std::string& text) {
    std::string pattern;
    for (const char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

pid_t spawnChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    const int out = openForWriting(options.stdoutPath);
    const int err = options.stderrPath == options.stdoutPath ? out : openForWriting(options.stderrPath);
    const pid_t pid = forkExec(argv, options.environment, out, err, options.keepFd);
    if (out >= 0) close(out);
    if (err >= 0 && err != out) close(err);
    return pid;
}

int waitChild(pid_t pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) return -1;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR) return -1;
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(20ms);
    }
}

void stopChild(pid_t& pid, std::chrono::milliseconds grace) {
    bool ended = false;
    if (pid > 0 && unreapedChild(pid, &ended)) {
        if (!ended) {
            kill(-pid, SIGTERM);
            within(grace, [&] { return !unreapedChild(pid, &ended) || ended; });
        }
        // Whatever else the group started goes too; the leader is not reaped yet, so the group
        // is still this one.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

std::string captureOutput(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                          std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string();
    pid_t pid = forkExec(argv, environment, fds[1], -1, -1);
    close(fds[1]);
    std::string out;
    const auto deadline = Clock::now() + timeout;
    bool open = pid > 0;
    while (open && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            open = false;
    }
    close(fds[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (waitChild(pid, std::max(left, 0ms)) == -1) stopChild(pid, 0ms);
    return out;
}

XServer::~XServer() { stop(); }

bool XServer::start(int width, int height, bool windowManager) {
    stop();
    error_.clear();

    // Xvfb takes the first display number it can lock and writes it to the pipe once it accepts
    // connections.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    xvfb_ = forkExec({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                     {}, -1, -1, fds[1]);
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + 20s;
    while (xvfb_ > 0 && Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;  // Xvfb ended without a display
        number += c;
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start";
        stop();
        return false;
    }
    display_ = ":" + number.substr(0, number.find('\n'));

    if (windowManager) {
        ChildOptions options;
        options.environment = {displayEntry()};
        wm_ = spawnChild({"openbox", "--sm-disable"}, options);
        // The window manager is up once it owns the screen's selection.
        bool up = false;
        within(10s, [&] {
            if (waitChild(wm_, 0ms) != -1) wm_ = -1;
            up = wm_ > 0 &&
                 run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
            return up || wm_ <= 0;
        });
        if (!up) {
            error_ = wm_ > 0 ? "openbox did not take the screen" : "openbox did not start";
            stop();
            return false;
        }
    }
    return true;
}

void XServer::stop() {
    stopChild(wm_);
    stopChild(xvfb_);
    display_.clear();
}

std::string XServer::run(const std::vector<std::string>& argv) const { return captureOutput(argv, {displayEntry()}); }

std::vector<std::string> findWindows(const XServer& x, const std::string& title, bool visibleOnly) {
    std::vector<std::string> argv = {"xdotool", "search"};
    if (visibleOnly) argv.push_back("--onlyvisible");
    argv.insert(argv.end(), {"--name", "^" + literalPattern(title) + "$"});
    std::vector<std::string> ids;
    std::istringstream in(x.run(argv));
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
}

void focusWindow(const XServer& x, const std::string& window) {
    x.run({"xdotool", x.hasWindowManager() ? "windowactivate" : "windowfocus", "--sync", window});
}

void typeKeys(const XServer& x, const std::string& window, const std::string& keys) {
    if (!window.empty()) {
        focusWindow(x, window);
        std::this_thread::sleep_for(150ms);  // the program's toolkit takes in the focus change
    }
    std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers", "--delay", "60"};
    std::istringstream names(keys);
    for (std::string name; names >> name;) argv.push_back(name);
    x.run(argv);
    std::this_thread::sleep_for(150ms);
}
