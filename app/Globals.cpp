// Storage and start values of the shell's process-wide state.
#include "app/Globals.h"

#include "app/Shell.h"

#include <cstring>

// Defines the shell's state with its start values. resetShellGlobals writes the same values back,
// so a start value changed here must be changed there as well; the handles and the title are left
// alone by it.
LaunchSettings launchSettings;

platform::Handle instanceHandle = nullptr;
platform::Handle windowHandle = nullptr;
platform::Handle deviceContext = nullptr;
platform::Handle renderingContext = nullptr;
const char* const demoTitle = "Tarnquil : Vesperine";

bool keyDown[256];
bool windowActive = true;

int64_t clockFrequency = 0;
int64_t clockStart = 0;
float demoTime = 0.0f;

int32_t timelineState = 1;
int32_t frameCounterA = 120;
int32_t frameCounterB = 600;

namespace vesperine {

uint32_t randState = 1;

int rand() {
    randState = randState * 214013u + 2531011u;
    // From state 1 the first draw sets the state to 2745024 and returns 41.
    return static_cast<int>((randState >> 16) & 0x7fffu);
}

}  // namespace vesperine

void resetShellGlobals() {
    launchSettings = LaunchSettings();
    std::memset(keyDown, 0, sizeof keyDown);
    windowActive = true;
    clockFrequency = 0;
    clockStart = 0;
    demoTime = 0.0f;
    timelineState = 1;
    frameCounterA = 120;
    frameCounterB = 600;
    vesperine::randState = 1;
}
