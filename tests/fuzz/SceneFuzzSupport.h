// Shared set-up of the mesh and animation harnesses: the readers' notes silenced, and each
// input written to a scratch file that the reader opens through its data path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace scenefuzz {

// The readers write a line for most inputs. Standard output goes to /dev/null; the stderr
// stream the readers use is pointed at /dev/null too, while the sanitizers and libFuzzer keep
// writing to descriptor 2.
inline void quietReaders() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    stderr = sink;
}

// A file name of this process: in /dev/shm where there is one (each input is written once and
// read once, so memory beats the disk), else in the working directory.
// The file is removed when the process exits.
inline std::string scratchName(const char* stem) {
    static std::string path;
    const std::string name = std::string(stem) + "-" + std::to_string(static_cast<long>(getpid())) + ".qzt";
    path = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" + name : name;
    std::atexit([] { std::remove(path.c_str()); });
    return path;
}

inline void writeScratch(const std::string& name, const unsigned char* data, size_t size) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Object names the animation seeds use; the harness gives its Animation these tracks.
inline const char* const* trackNames(int& count) {
    static const char* const names[] = {"body", "wheel", "a", "b", "tri", ""};
    count = 6;
    return names;
}

}  // namespace scenefuzz
