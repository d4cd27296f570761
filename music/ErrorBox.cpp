// The error box for fatal start-up errors (sound and asset loading).
#include "music/Music.h"

#include "base/Globals.h"
#include "base/Platform.h"

#include <cstdio>

void showErrorBox(const char* message) {
    char text[200];
    // At most 198 characters of the message, so the line break and the terminating zero
    // always fit: a longer message is cut, never written past the buffer.
    std::snprintf(text, sizeof text, "%.*s\n", static_cast<int>(sizeof text) - 2,
                  message ? message : "");
    platform::messageBox(windowHandle, text, "Error", platform::MB_OK);
}
