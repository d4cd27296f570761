// Headless audio output: a device that plays nothing, pulled by its user or by a thread of its
// own at real-time pace.
#include "app/headless/HeadlessAudio.h"

#include "base/Platform.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// One device for the whole process: the settings, and the open device's fill, user and buffers,
// shared with the puller thread.
struct Device {
    std::mutex lock;  // held while `fill` runs and while the device changes
    headlessAudio::Pace pace = headlessAudio::Pace::Driven;
    bool openFails = false;
    bool recording = false;
    bool open = false;
    bool started = false;
    int rate = 0;
    int channels = 0;
    platform::AudioFill fill = nullptr;
    void* user = nullptr;
    std::vector<int16_t> recorded;
    std::vector<int16_t> period;
    std::thread puller;
    // Polled by the puller outside the lock, so audioClose can ask it to end without taking the
    // lock.
    std::atomic<bool> stopping{false};
};

// Never destroyed: the puller thread may still run while the process exits.
Device& device() {
    static Device* d = new Device;
    return *d;
}

// The real-time puller: one period of 10 ms at a time, on a steady schedule.
void pullAtRealTime() {
    Device& d = device();
    // Example: at 48000 Hz a period is 480 frames and 10000 µs; below 100 Hz it is one frame.
    const int periodFrames = d.rate / 100 > 0 ? d.rate / 100 : 1;
    const auto period = std::chrono::microseconds(1000000LL * periodFrames / d.rate);
    // Each wake-up is the previous one plus a period, so time spent in fill does not push the
    // schedule later.
    auto next = std::chrono::steady_clock::now();
    while (!d.stopping.load()) {
        {
            std::lock_guard<std::mutex> hold(d.lock);
            d.period.resize(static_cast<size_t>(periodFrames) * static_cast<size_t>(d.channels));
            // fill runs under the lock, so settings, pull and takeRecording wait for the period to
            // finish.
            d.fill(d.user, d.period.data(), periodFrames);
            if (d.recording) d.recorded.insert(d.recorded.end(), d.period.begin(), d.period.end());
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

namespace platform {

bool audioOpen(int sampleRate, int channels, AudioFill fill, void* user) {
    Device& d = device();
    std::lock_guard<std::mutex> hold(d.lock);
    // A second open while one is open fails, as does a missing callback or a non-positive rate or
    // channel count.
    if (d.openFails || d.open || !fill || sampleRate <= 0 || channels < 1) return false;
    d.open = true;
    d.started = false;
    d.rate = sampleRate;
    d.channels = channels;
    d.fill = fill;
    d.user = user;
    return true;
}

void audioStart() {
    Device& d = device();
    std::lock_guard<std::mutex> hold(d.lock);
    if (!d.open || d.started) return;
    d.started = true;
    // The pace is read here, so a setPace after the start takes effect only at the next start.
    if (d.pace == headlessAudio::Pace::RealTime) {
        d.stopping = false;
        d.puller = std::thread(pullAtRealTime);
    }
}

void audioClose() {
    Device& d = device();
    // Joined before taking the lock: the puller takes it each period, and joining while holding it
    // could wait forever.
    if (d.puller.joinable()) {
        d.stopping = true;
        d.puller.join();
    }
    std::lock_guard<std::mutex> hold(d.lock);
    d.open = d.started = false;
    d.rate = d.channels = 0;
    d.fill = nullptr;
    d.user = nullptr;
}

}  // namespace platform

namespace headlessAudio {

void setPace(Pace pace) {
    std::lock_guard<std::mutex> hold(device().lock);
    device().pace = pace;
}

void setOpenFails(bool fails) {
    std::lock_guard<std::mutex> hold(device().lock);
    device().openFails = fails;
}

void setRecording(bool record) {
    std::lock_guard<std::mutex> hold(device().lock);
    device().recording = record;
}

bool isOpen() {
    std::lock_guard<std::mutex> hold(device().lock);
    return device().open;
}

bool isStarted() {
    std::lock_guard<std::mutex> hold(device().lock);
    return device().started;
}

int sampleRate() {
    std::lock_guard<std::mutex> hold(device().lock);
    return device().rate;
}

int channels() {
    std::lock_guard<std::mutex> hold(device().lock);
    return device().channels;
}

int pull(int16_t* frames, int frameCount) {
    Device& d = device();
    std::lock_guard<std::mutex> hold(d.lock);
    // At real-time pace the puller thread alone calls fill, so a pull here does nothing.
    if (!d.open || !d.started || d.pace != Pace::Driven || frameCount <= 0) return 0;
    d.fill(d.user, frames, frameCount);
    return frameCount;
}

std::vector<int16_t> takeRecording() {
    std::lock_guard<std::mutex> hold(device().lock);
    std::vector<int16_t> taken;
    // The swap hands the samples over and leaves the record empty for the next ones.
    taken.swap(device().recorded);
    return taken;
}

void reset() {
    // Closed before the lock is taken, since audioClose takes the same non-recursive mutex itself.
    platform::audioClose();
    Device& d = device();
    std::lock_guard<std::mutex> hold(d.lock);
    d.pace = Pace::Driven;
    d.openFails = false;
    d.recording = false;
    d.recorded.clear();
}

}  // namespace headlessAudio
