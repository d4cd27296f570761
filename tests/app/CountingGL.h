// A GL that only counts: the test binaries that link CountingGL.cpp define every GL and GLU call
// the show can make (the list of app/web/GlLayerCalls.h, and glFinish) themselves, so the show's
// code reaches these instead of the system's GL, and each call adds one to the count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace countingGL {

// GL and GLU calls made since the program started.
int64_t calls();

// The names on the layer's list that this GL does not define (empty when it counts them all).
std::vector<std::string> uncounted();

}  // namespace countingGL
