// Writes the seed corpus of the MP3 stream fuzzer: a few short MP3 files made with libmp3lame
// at different rates, channel counts and bit rates, into the folder given as the argument.
#include "tests/music/Mp3Fixture.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const struct {
        const char* name;
        int rate, channels, kbps;
        double seconds;
    } seeds[] = {
        {"stereo-44100.mp3", 44100, 2, 128, 0.2},
        {"mono-22050.mp3", 22050, 1, 32, 0.3},
        {"stereo-48000.mp3", 48000, 2, 64, 0.1},
        {"mono-8000.mp3", 8000, 1, 8, 0.5},
    };
    for (const auto& s : seeds) {
        const std::string path = std::string(argv[1]) + "/" + s.name;
        if (!writeTestMp3(path, s.rate, s.channels, s.seconds, s.kbps)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
