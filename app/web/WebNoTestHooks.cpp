// The viewer's program has no test runs: whatever the page's address says, the show keeps the
// viewer's clock, pace and loop. The test pages' program links WebTestHooks.cpp in its place.
#include "app/web/WebTestHooks.h"

void startTestRunIfAsked(ShellOptions*) {}
