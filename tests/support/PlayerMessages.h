// The player's messages on a program's standard error, as the end-to-end tests read them:
// "vesperine: at 0:18.50 (step 1110), paused", "vesperine: paused at ... (step n)", and so on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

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

// Lines of a running program's output, each handed out once per start text, as they come.
class OutputLines {
public:
    // `output` reads the program's whole output so far.
    explicit OutputLines(std::function<std::string()> output) : output_(std::move(output)) {}

    // Waits up to `seconds` for the next line that starts with `start`; empty when none comes.
    std::string wait(const std::string& start, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const std::string found = nthLineStartingWith(output_(), start, taken_[start]);
            if (!found.empty()) {
                ++taken_[start];
                return found;
            }
            if (std::chrono::steady_clock::now() >= end) return std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

private:
    std::function<std::string()> output_;
    std::map<std::string, int> taken_;  // per start, the lines handed out
};

// The viewer's moves with --controls, as both programs' end-to-end tests make them through their
// real window procedures: Space pauses, Right, '.', Shift+Left, Home and Page Down each name the
// step they land on (paused), L loops segment 2 and Space plays on from the step after 1110.
// `keys` presses keys by their xdotool names; `lines` gives the program's messages.
inline void checkPlayerKeyMoves(const std::function<void(const std::string&)>& keys, OutputLines& lines,
                                double seconds, const std::function<std::string()>& output) {
    keys("space");
    const long long paused = stepNamed(lines.wait("vesperine: paused at ", seconds));
    ASSERT_GE(paused, 0) << output();
    const long long stepped = paused + 301;
    const struct {
        const char* keys;
        long long step;  // the step the move names
    } moves[] = {
        {"Right", paused + 300},
        {"period", stepped},
        {"shift+Left", std::max(0LL, stepped - 1800)},
        {"Home", 0},
        {"Next", 1110},  // segment 2, at 18.5 s
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.keys);
        keys(m.keys);
        const std::string line = lines.wait("vesperine: at ", seconds);
        EXPECT_EQ(stepNamed(line), m.step) << output();
        EXPECT_NE(line.find(", paused"), std::string::npos) << line;
    }
    keys("l");
    EXPECT_FALSE(lines.wait("vesperine: looping segment 2 (0:18.50 to 0:36.", seconds).empty()) << output();
    keys("space");
    EXPECT_EQ(stepNamed(lines.wait("vesperine: playing from ", seconds)), 1111) << output();
}
