// Starting a helper program (ffmpeg, ffprobe) with one end of a pipe left to the caller.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class PipeTo {
    childInput,   // the caller writes the child's standard input
    childOutput,  // the caller reads the child's standard output; the child's input is /dev/null
};

// Starts args[0] (a path, or a name looked up on PATH) with `args` as its argument list and
// the default action for SIGPIPE, whatever the caller set. On success returns 0 with the child
// in *child and the caller's end of the pipe in *fd (close-on-exec); otherwise returns the errno
// value that stopped it and leaves nothing open.
int startPiped(const std::vector<std::string>& args, PipeTo which, pid_t* child, int* fd);
