// Placeholder shell until the window and loop land.
#include "app/Shell.h"

bool createGLWindow(const char*, int, int, int, bool) { return false; }
void killGLWindow() {}
void resizeGLScene(int, int) {}
platform::Result GLWindowProc(platform::Handle, uint32_t, uintptr_t, intptr_t) { return 0; }
intptr_t StartupDialogProc(platform::Handle, uint32_t, uintptr_t, intptr_t) { return 0; }
int WinMain() { return 0; }
