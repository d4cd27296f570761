/*
 * Spawns args[0] through posix_spawnp with one end of a new pipe made the child's standard input
 * or output, and hands the other end to the caller. Both ends are close-on-exec, so only the dup2
 * copy survives in the child. In output mode the child's input is opened on /dev/null.
 */
#include "tools/common/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

int startPiped(const std::vector<std::string>& args, PipeTo which, pid_t* child, int* fd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];  // read end, write end
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    const bool writing = which == PipeTo::childInput;
    const int childEnd = writing ? fds[0] : fds[1], callerEnd = writing ? fds[1] : fds[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (writing) {
        posix_spawn_file_actions_adddup2(&actions, childEnd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, childEnd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // A caller may ignore SIGPIPE to see a stopped child as a write error; the child must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int failed = posix_spawnp(child, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's end on success and failure alike, so the caller's reads see end
    // of file once the child's output closes.
    close(childEnd);
    if (failed != 0) {
        close(callerEnd);
        return failed;
    }
    *fd = callerEnd;
    return 0;
}
