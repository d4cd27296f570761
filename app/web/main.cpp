// Entry of the web program. The page has put the show's data into the program's file system
// (data/, gfx/, res/ in the working directory) before it starts; the shell does the rest.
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
