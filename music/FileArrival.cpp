// The files that arrive while they are used, by data path.
#include "music/FileArrival.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Arrivals {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<FileArrival>> files;
};

// Data paths name folders with either slash; one key for both.
std::string keyOf(const char* path) {
    std::string key = path;
    for (char& c : key)
        if (c == '\\') c = '/';
    return key;
}

Arrivals& arrivals() {
    static Arrivals* all = new Arrivals;  // never destroyed: an audio thread may still read one
    return *all;
}

}  // namespace

void fileArriving(const char* path, int64_t total) {
    Arrivals& all = arrivals();
    std::lock_guard<std::mutex> hold(all.lock);
    all.files[keyOf(path)] = std::make_shared<FileArrival>(total);
}

void fileArrived(const char* path, int64_t bytes) {
    if (const auto arrival = arrivalOf(path)) {
        int64_t was = arrival->arrived.load();
        while (bytes > was && !arrival->arrived.compare_exchange_weak(was, bytes)) {
        }
    }
}

void fileFailed(const char* path) {
    if (const auto arrival = arrivalOf(path)) arrival->failed = true;
}

std::shared_ptr<FileArrival> arrivalOf(const char* path) {
    Arrivals& all = arrivals();
    std::lock_guard<std::mutex> hold(all.lock);
    const auto found = all.files.find(keyOf(path));
    return found == all.files.end() ? nullptr : found->second;
}

void forgetArrivals() {
    Arrivals& all = arrivals();
    std::lock_guard<std::mutex> hold(all.lock);
    all.files.clear();
}
