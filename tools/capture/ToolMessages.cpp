// The capture tool's lines on standard error.
#include "tools/capture/ToolMessages.h"

#include <cstdarg>
#include <cstdio>

void say(const char* format, ...) {
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, arguments)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    // One write for the whole line: ffmpeg shares standard error and may be writing too.
    std::fprintf(stderr, "vesperine-capture: %s\n", text.c_str());
}

int fail(const std::string& message) {
    say("%s", message.c_str());
    return 1;
}
