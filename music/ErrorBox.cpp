// The error box for fatal start-up errors (sound and asset loading).
#include "music/Music.h"

#include "app/Platform.h"
#include "app/Shell.h"

#include <cstdio>

void showErrorBox(const char* message) {
    char text[200];
    std::snprintf(text, sizeof text, "%s\n", message);  // bounded: a longer message is cut
    platform::messageBox(windowHandle, text, "Error", platform::MB_OK);
}
