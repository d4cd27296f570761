// Storage and start values of the shell's process-wide state.
#include "base/Globals.h"

#include <cstring>

LaunchSettings launchSettings;

platform::Handle instanceHandle = nullptr;
platform::Handle windowHandle = nullptr;
platform::Handle deviceContext = nullptr;
platform::Handle renderingContext = nullptr;
const char* const demoTitle = "Tarnquil : Vesperine";

// Static storage starts all 256 entries false, the state that resetShellGlobals restores with
// memset.
bool keyDown[256];
bool windowActive = true;

int64_t clockFrequency = 0;
int64_t clockStart = 0;

void resetShellGlobals() {
    // A default-constructed LaunchSettings brings back 640x480, 16-bit colour, full screen and
    // sound on.
    launchSettings = LaunchSettings();
    std::memset(keyDown, 0, sizeof keyDown);
    windowActive = true;
    clockFrequency = 0;
    clockStart = 0;
}
