// The screen saver on X11. SDL suspends the X server's screen saver (and with it display power
// management) through the MIT-SCREEN-SAVER extension when no session bus takes the request,
// but its SDL_EnableScreenSaver returns before resuming it there. This resumes it on SDL's own
// connection after SDL's call. The server ignores a resume from a connection that holds no
// suspension, so it does no harm where SDL's call already worked or went through the bus.
// Kept apart from SdlPlatform.cpp: the X headers' names (Window, None, ...) would clash there.
#include "app/sdl/SdlScreenSaver.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

void allowScreenSaver(SDL_Window* window) {
    SDL_EnableScreenSaver();
    if (!window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    int eventBase = 0, errorBase = 0;
    if (!display || !XScreenSaverQueryExtension(display, &eventBase, &errorBase)) return;
    XScreenSaverSuspend(display, False);
    XFlush(display);
}
