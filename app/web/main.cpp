// Entry of the web program. It starts as soon as its code is in; the page fetches the show's
// data into the program's file system (data/ and gfx/ in the working directory) meanwhile, and
// lets BeginDemo through to the dialog only once all of it is in. The shell does the rest.
// The program ends through exit, so the page learns its exit code and shows the ended state
// also when main returns after having been suspended and resumed.
#include "app/Shell.h"
#include "app/ShowClock.h"
#include "app/ShowSeek.h"
#include "app/web/WebBackend.h"
#include "app/web/WebTestHooks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
int vesperine_page_flag(const char* name);
int vesperine_page_value(const char* name, char* out, int size);
void vesperine_player_controls(int stepsPerSecond, int lengthSteps, const int32_t* chapterStarts, int chapters);
}

namespace {

// The player's controls are on unless the address says ?controls=0 (a bare ?controls or
// ?controls=1 keeps them). Any other value is reported and changes nothing.
bool controlsAsked() {
    char value[32];
    if (vesperine_page_value("controls", value, sizeof value) < 0) return true;
    if (std::strcmp(value, "0") == 0) return false;
    if (value[0] != '\0' && std::strcmp(value, "1") != 0)
        std::fprintf(stderr, "vesperine: ?controls=%s: 0 leaves the player's controls out, 1 keeps them; "
                             "they stay on\n", value);
    return true;
}

// The page's bar shows the time, the show's length and its segments' starts as chapters; the
// program is where all three are known.
void describeShowToPage() {
    int32_t starts[11];
    for (int32_t segment = 1; segment <= 11; ++segment)
        starts[segment - 1] = static_cast<int32_t>(segmentStartStep(segment));
    vesperine_player_controls(showStepsPerSecond, static_cast<int>(showLengthSteps), starts, 11);
}

}  // namespace

int main() {
    webBackendStart();
    ShellOptions options;
    // ?free-run: one step per display frame, as fast as the page draws (see app/ShellOptions.h).
    options.paced = vesperine_page_flag("free-run") == 0;
    options.controls = controlsAsked();
    // The unpaced loop has no player to control.
    if (options.controls && options.paced) describeShowToPage();
    startTestRunIfAsked(&options);
    std::exit(WinMain(options));
}
