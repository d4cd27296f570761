// The capture tool's own lines on standard error, each "vesperine-capture: " and the message.
#pragma once

#include <string>

// Says one line, printf-style, without the newline.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Says `message` and returns 1, the exit status of a run that failed.
int fail(const std::string& message);
