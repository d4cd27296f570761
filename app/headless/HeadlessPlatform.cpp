// Headless backend: no display. Message boxes go to standard error.
#include "app/Platform.h"

#include <cstdio>

namespace platform {

int messageBox(Handle, const char* text, const char* caption, uint32_t) {
    std::fprintf(stderr, "%s: %s", caption, text);
    return IDOK;
}

}  // namespace platform
