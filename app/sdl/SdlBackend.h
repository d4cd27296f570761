// What the Linux program's entry needs from its backend beyond the platform layer.
#pragma once

#include <string>

// Closes the video subsystem if it was started (after the shell has torn its window down).
void sdlBackendShutdown();

// The folder the program's executable lies in, without a trailing slash; empty when unknown.
std::string executableFolder();
