// waveOut audio output of the platform layer: a few blocks queued on the device, each refilled
// through the pull function by a thread of ours as soon as the device hands it back.
#include "base/Platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <vector>

namespace {

constexpr int kBlockCount = 8;     // queued at once
constexpr int kBlockFrames = 2048; // about 46 ms at 44100 Hz, so about 370 ms queued in all

struct Device {
    HWAVEOUT out = nullptr;
    HANDLE blockDone = nullptr;  // signalled by the device for each block it finishes, and by close
    HANDLE refiller = nullptr;   // the thread that refills the blocks
    volatile LONG stopping = 0;
    platform::AudioFill fill = nullptr;
    void* user = nullptr;
    int channels = 0;
    WAVEHDR blocks[kBlockCount]{};
    std::vector<int16_t> samples[kBlockCount];
};

Device device;

// Fills every block the device does not hold and queues it again, in block order, so the
// frames go out in the order they were pulled.
DWORD WINAPI refillBlocks(void*) {
    for (;;) {
        WaitForSingleObject(device.blockDone, INFINITE);
        if (InterlockedCompareExchange(&device.stopping, 0, 0)) return 0;
        for (WAVEHDR& block : device.blocks) {
            if (block.dwFlags & WHDR_INQUEUE) continue;
            device.fill(device.user, reinterpret_cast<int16_t*>(block.lpData), kBlockFrames);
            waveOutWrite(device.out, &block, sizeof(WAVEHDR));
        }
    }
}

void release() {
    for (int i = 0; i < kBlockCount; ++i) {
        if (device.blocks[i].dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(device.out, &device.blocks[i], sizeof(WAVEHDR));
        device.blocks[i] = WAVEHDR{};
        std::vector<int16_t>().swap(device.samples[i]);
    }
    if (device.out) waveOutClose(device.out);
    if (device.blockDone) CloseHandle(device.blockDone);
    device.out = nullptr;
    device.blockDone = nullptr;
    device.fill = nullptr;
    device.user = nullptr;
}

}  // namespace

namespace platform {

bool audioOpen(int sampleRate, int channels, AudioFill fill, void* user) {
    if (device.out || !fill || sampleRate <= 0 || channels < 1 || channels > 8) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

    device.blockDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!device.blockDone) return false;
    const MMRESULT opened = waveOutOpen(&device.out, WAVE_MAPPER, &format,
                                        reinterpret_cast<DWORD_PTR>(device.blockDone), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        device.out = nullptr;
        release();
        return false;
    }
    device.fill = fill;
    device.user = user;
    device.channels = channels;
    for (int i = 0; i < kBlockCount; ++i) {
        device.samples[i].assign(static_cast<size_t>(kBlockFrames) * channels, 0);
        WAVEHDR& block = device.blocks[i];
        block.lpData = reinterpret_cast<LPSTR>(device.samples[i].data());
        block.dwBufferLength = static_cast<DWORD>(device.samples[i].size() * sizeof(int16_t));
        if (waveOutPrepareHeader(device.out, &block, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            release();
            return false;
        }
    }
    // Nothing is queued until audioStart, so the device stays silent: opened paused.
    return true;
}

void audioStart() {
    if (!device.out || device.refiller) return;
    device.stopping = 0;
    device.refiller = CreateThread(nullptr, 0, refillBlocks, nullptr, 0, nullptr);
    if (!device.refiller) return;
    // The refill is short and must never wait behind the drawing, or the device runs dry.
    SetThreadPriority(device.refiller, THREAD_PRIORITY_TIME_CRITICAL);
    SetEvent(device.blockDone);  // the first pass fills every block
}

void audioClose() {
    if (!device.out) return;
    if (device.refiller) {
        InterlockedExchange(&device.stopping, 1);
        SetEvent(device.blockDone);
        WaitForSingleObject(device.refiller, INFINITE);  // no fill runs after this
        CloseHandle(device.refiller);
        device.refiller = nullptr;
    }
    waveOutReset(device.out);  // stops at once and hands every queued block back
    release();
}

}  // namespace platform
