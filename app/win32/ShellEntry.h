// The shell's entry, reachable from the program's WinMain: the shell's own entry bears the same
// name, and the system's declaration of WinMain in windows.h cannot share a file with it.
#pragma once

// Runs the shell (dialog, music, window, loop, teardown) and returns the process exit code.
int runShell();
