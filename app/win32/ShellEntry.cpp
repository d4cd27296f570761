// The shell's entry, called by the program's WinMain.
#include "app/win32/ShellEntry.h"

#include "app/Shell.h"

int runShell() { return WinMain(); }
