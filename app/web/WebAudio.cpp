// Audio output of the web backend: SDL2's emscripten audio, which plays through a Web Audio
// context and pulls samples from the program as the context asks for them. The context is
// created only when the device opens, so a show without sound never creates one.
#include "app/Platform.h"

#include <SDL.h>

extern "C" void vesperine_audio_support();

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
    vesperine_audio_support();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    fill = fillFunction;
    fillUser = user;
    frameBytes = static_cast<int>(sizeof(int16_t)) * channels;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    // The context asks for a block on the page's thread, which also draws: a block must
    // outlast a frame drawn without a GPU (about 130 ms in SwiftShader at 640 x 480), so the
    // output never runs dry. 8192 frames are 186 ms.
    wanted.samples = 8192;
    wanted.callback = pullFrames;
    // SDL converts to the context's own rate and float samples.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);  // opened paused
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
    SDL_CloseAudioDevice(device);
    device = 0;
    fill = nullptr;
    fillUser = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
