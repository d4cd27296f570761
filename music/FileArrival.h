// A data file that arrives while it is used: the web page streams the soundtrack into the
// program's file system and says how far it has come. The file's bytes are in from its start
// up to `arrived`; the rest comes later, or never when the download `failed`. A file nobody
// said this of is whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

struct FileArrival {
    explicit FileArrival(int64_t totalBytes) : total(totalBytes) {}
    const int64_t total;
    std::atomic<int64_t> arrived{0};
    std::atomic<bool> failed{false};

    bool whole() const { return arrived.load() >= total; }
};

// The data file at `path` (a data path, as openDataFile takes it) is `total` bytes long and
// arrives from now on. Replaces whatever was said of it before.
void fileArriving(const char* path, int64_t total);
// Its first `bytes` bytes are in (never fewer than said before).
void fileArrived(const char* path, int64_t bytes);
// No more of it will come.
void fileFailed(const char* path);
// What was said of the file at `path`; null when nothing was (the file is whole).
std::shared_ptr<FileArrival> arrivalOf(const char* path);
// Forgets every file (tests).
void forgetArrivals();
