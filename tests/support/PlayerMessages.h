// The player's messages on a program's standard error, as the end-to-end tests read them:
// "vesperine: at 0:18.50 (step 1110), paused", "vesperine: paused at ... (step n)", and so on.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

// The `index`th line (from 0) of `output` that starts with `start`; empty when there is none.
inline std::string nthLineStartingWith(const std::string& output, const std::string& start, int index) {
    std::istringstream in(output);
    int seen = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0 && seen++ == index) return line;
    return std::string();
}

// The step a message names ("(step n)"), -1 when it names none.
inline long long stepNamed(const std::string& line) {
    const size_t at = line.find("(step ");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 6);
}
