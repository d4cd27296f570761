// SDL2 audio output of the platform layer (the Linux and the web backends): one device, fed
// through the pull function. SDL converts when the hardware's format differs from the one
// asked for; in the browser it plays through a Web Audio context, created only when the device
// opens, so a show without sound never creates one.
#include "base/Platform.h"

#include <SDL.h>

// Frames SDL asks for at a time. 1024 (about 23 ms at 44100 Hz) on the desktop, where SDL's
// own audio thread pulls them. The web build pulls on the page's one thread, between frames,
// so there a block must outlast a frame drawn without a GPU: it asks for 8192 (186 ms).
#ifndef VESPERINE_AUDIO_BLOCK_FRAMES
#define VESPERINE_AUDIO_BLOCK_FRAMES 1024
#endif

namespace {

SDL_AudioDeviceID device = 0;
platform::AudioFill fill = nullptr;
void* fillUser = nullptr;
int frameBytes = 0;

void SDLCALL pullFrames(void*, Uint8* stream, int length) {
    fill(fillUser, reinterpret_cast<int16_t*>(stream), length / frameBytes);
}

}  // namespace

namespace platform {

bool audioOpen(int sampleRate, int channels, AudioFill fillFunction, void* user) {
    if (device != 0 || !fillFunction || sampleRate <= 0 || channels < 1 || channels > 8) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    fill = fillFunction;
    fillUser = user;
    frameBytes = static_cast<int>(sizeof(int16_t)) * channels;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = VESPERINE_AUDIO_BLOCK_FRAMES;
    wanted.callback = pullFrames;
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);  // opened paused
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        fill = nullptr;
        fillUser = nullptr;
        return false;
    }
    return true;
}

void audioStart() {
    if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void audioClose() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);  // waits for a running callback; none runs after it
    device = 0;
    fill = nullptr;
    fillUser = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
