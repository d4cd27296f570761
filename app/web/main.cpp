// Entry of the web program. It starts as soon as its code is in; the page fetches the show's
// data into the program's file system (data/ and gfx/ in the working directory) meanwhile, and
// lets BeginDemo through to the dialog only once all of it is in. The shell does the rest.
// The program ends through exit, so the page learns its exit code and shows the ended state
// also when main returns after having been suspended and resumed.
#include "base/Globals.h"
#include "app/Shell.h"
#include "app/web/WebBackend.h"
#include "app/web/WebTestHooks.h"

#include <cstdlib>

extern "C" int vesperine_page_flag(const char* name);

int main() {
    webBackendStart();
    // ?free-run: one step per display frame, as fast as the page draws (see base/Globals.h).
    freeRun = vesperine_page_flag("free-run") != 0;
    startTestRunIfAsked();
    std::exit(WinMain());
}
