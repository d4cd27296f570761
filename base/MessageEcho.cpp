// The standard-error copy of a message box.
#include "base/MessageEcho.h"

#include <cstdio>
#include <string>

void echoMessageBox(const char* caption, const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", line.c_str());
    std::fflush(stderr);
}
