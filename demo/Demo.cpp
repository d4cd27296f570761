// Placeholder start-up until the loaders land: nothing is loaded.
#include "demo/Demo.h"

int32_t frameCounterC = 120;

int startDemo() { return 1; }
