// The sound layer: output set-up, the open streams, and the mixer the audio thread pulls from.
// The main thread changes the channel table only under mixLock, which the mixer holds for
// each pull, so a stream taken off its channel is never touched by the audio thread again.
#include "music/SoundLayer.h"

#include "base/DataFile.h"
#include "base/Platform.h"
#include "music/FileArrival.h"
#include "music/Mp3Stream.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

struct FSOUND_STREAM {
    Mp3Stream decoder;
    unsigned int mode = 0;
    int channel = -1;             // the channel it plays on, -1 when not playing (under mixLock)
    bool played = false;          // started before and not moved since: the next play rewinds
    FSOUND_STREAM* next = nullptr;  // the list of open streams
};

namespace {

constexpr int outputChannels = 2;  // the device always plays stereo
constexpr int mixBlockFrames = 1024;

struct LayerState {
    std::mutex mixLock;
    int outputType = FSOUND_OUTPUT_PLATFORM;
    bool initialised = false;
    bool deviceOpen = false;
    int mixRate = 0;
    int channelCount = 0;
    FSOUND_STREAM* channels[FSOUND_MAX_CHANNELS] = {};  // under mixLock
    bool paused[FSOUND_MAX_CHANNELS] = {};              // under mixLock
    FSOUND_STREAM* openStreams = nullptr;
    int lastError = SOUND_ERR_NONE;
    int environment = 0;
    // The mixer's working buffers (audio thread only, under mixLock).
    int16_t decoded[mixBlockFrames * outputChannels] = {};
    int32_t mixed[mixBlockFrames * outputChannels] = {};
};

// Never destroyed: an audio thread may still be pulling while the process exits.
LayerState& layer() {
    static LayerState* state = new LayerState;
    return *state;
}

bool fail(int code) {
    layer().lastError = code;
    return false;
}

int failPlay(int code) {
    fail(code);
    return -1;
}

bool isOpenStream(const FSOUND_STREAM* stream) {
    for (const FSOUND_STREAM* s = layer().openStreams; s; s = s->next)
        if (s == stream) return true;
    return false;
}

int16_t saturate(int32_t value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<int16_t>(value);
}

// Mixes one block of every playing stream into `out`. A stream that delivers less than the
// block has ended and leaves its channel.
void mixBlock(LayerState& state, int16_t* out, int frameCount) {
    std::memset(state.mixed, 0, sizeof(int32_t) * static_cast<size_t>(frameCount) * outputChannels);
    for (int c = 0; c < state.channelCount; ++c) {
        FSOUND_STREAM* stream = state.channels[c];
        if (!stream || state.paused[c]) continue;
        const int got = stream->decoder.read(state.decoded, frameCount);
        if (stream->decoder.channels() == 1) {
            for (int i = 0; i < got; ++i) {
                state.mixed[2 * i] += state.decoded[i];
                state.mixed[2 * i + 1] += state.decoded[i];
            }
        } else {
            for (int i = 0; i < got * outputChannels; ++i) state.mixed[i] += state.decoded[i];
        }
        if (got < frameCount) {
            state.channels[c] = nullptr;
            stream->channel = -1;
        }
    }
    for (int i = 0; i < frameCount * outputChannels; ++i) out[i] = saturate(state.mixed[i]);
}

// The audio output's pull: runs on the audio thread.
void fillOutput(void*, int16_t* frames, int frameCount) {
    LayerState& state = layer();
    std::lock_guard<std::mutex> hold(state.mixLock);
    while (frameCount > 0) {
        const int block = frameCount < mixBlockFrames ? frameCount : mixBlockFrames;
        mixBlock(state, frames, block);
        frames += block * outputChannels;
        frameCount -= block;
    }
}

void detach(FSOUND_STREAM* stream) {
    LayerState& state = layer();
    std::lock_guard<std::mutex> hold(state.mixLock);
    if (stream->channel >= 0) state.channels[stream->channel] = nullptr;
    stream->channel = -1;
}

void unlinkAndFree(FSOUND_STREAM* stream) {
    FSOUND_STREAM** link = &layer().openStreams;
    while (*link && *link != stream) link = &(*link)->next;
    if (*link) *link = stream->next;
    delete stream;
}

}  // namespace

int FSOUND_GetOutput() { return layer().outputType; }

signed char FSOUND_SetOutput(int outputType) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (state.initialised) return fail(SOUND_ERR_BUSY);
    if (outputType != FSOUND_OUTPUT_NOSOUND && outputType != FSOUND_OUTPUT_PLATFORM)
        return fail(SOUND_ERR_INVALID_PARAM);
    state.outputType = outputType;
    return true;
}

signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (state.initialised) return fail(SOUND_ERR_BUSY);
    if (mixRate < FSOUND_MIN_MIXRATE || mixRate > FSOUND_MAX_MIXRATE || maxChannels < 1 ||
        maxChannels > FSOUND_MAX_CHANNELS)
        return fail(SOUND_ERR_INVALID_PARAM);
    if (state.outputType == FSOUND_OUTPUT_PLATFORM) {
        if (!platform::audioOpen(mixRate, outputChannels, fillOutput, nullptr))
            return fail(SOUND_ERR_INIT);
        state.deviceOpen = true;
    }
    {
        std::lock_guard<std::mutex> hold(state.mixLock);
        state.mixRate = mixRate;
        state.channelCount = maxChannels;
        for (FSOUND_STREAM*& channel : state.channels) channel = nullptr;
        for (bool& paused : state.paused) paused = false;
    }
    state.initialised = true;
    state.environment = 0;
    if (state.deviceOpen) platform::audioStart();
    return true;
}

void FSOUND_Close() {
    LayerState& state = layer();
    if (state.deviceOpen) platform::audioClose();  // from here on nothing pulls
    state.deviceOpen = false;
    {
        std::lock_guard<std::mutex> hold(state.mixLock);
        for (FSOUND_STREAM*& channel : state.channels) channel = nullptr;
        for (bool& paused : state.paused) paused = false;
        state.channelCount = 0;
        state.mixRate = 0;
    }
    while (state.openStreams) unlinkAndFree(state.openStreams);
    state.initialised = false;
}

int FSOUND_GetError() { return layer().lastError; }

FSOUND_STREAM* FSOUND_Stream_OpenMpeg(const char* path, unsigned int mode) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (!path || (mode & ~musicStreamMode) != 0) {
        fail(SOUND_ERR_INVALID_PARAM);
        return nullptr;
    }
    errno = 0;
    FILE* file = openDataFile(path, "rb");
    if (!file) {
        fail(errno == ENOENT || errno == ENOTDIR || errno == 0 ? SOUND_ERR_FILE_NOTFOUND
                                                               : SOUND_ERR_FILE_BAD);
        return nullptr;
    }
    FSOUND_STREAM* stream = new (std::nothrow) FSOUND_STREAM;
    if (!stream) {
        std::fclose(file);
        fail(SOUND_ERR_MEMORY);
        return nullptr;
    }
    stream->mode = mode;
    const int rate = state.initialised ? state.mixRate : 44100;
    const int status = stream->decoder.open(file, rate, (mode & FSOUND_STEREO) ? 2 : 1, arrivalOf(path));
    if (status != 0) {
        delete stream;
        fail(status);
        return nullptr;
    }
    stream->next = state.openStreams;
    state.openStreams = stream;
    return stream;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (!state.initialised) return failPlay(SOUND_ERR_UNINITIALIZED);
    if (!stream || !isOpenStream(stream) || channel < -1 || channel >= state.channelCount)
        return failPlay(SOUND_ERR_INVALID_PARAM);

    std::unique_lock<std::mutex> hold(state.mixLock);
    if (stream->channel >= 0) return stream->channel;
    if (channel == -1) {
        for (int c = 0; c < state.channelCount && channel == -1; ++c)
            if (!state.channels[c]) channel = c;
        if (channel == -1) return failPlay(SOUND_ERR_CHANNEL_ALLOC);
    }
    hold.unlock();

    // From the beginning, at the rate the output mixes at. The stream is on no channel, so
    // the audio thread does not touch it while it is rewound.
    const int channels = (stream->mode & FSOUND_STEREO) ? 2 : 1;
    const bool fresh = !stream->played && stream->decoder.rate() == state.mixRate &&
                       stream->decoder.channels() == channels;
    if (!fresh) {
        const int status = stream->decoder.restart(state.mixRate, channels);
        if (status != 0) return failPlay(status == SOUND_ERR_MEMORY ? status : SOUND_ERR_PLAY);
    }

    hold.lock();
    if (FSOUND_STREAM* previous = state.channels[channel]) previous->channel = -1;
    state.channels[channel] = stream;
    state.paused[channel] = false;
    stream->channel = channel;
    stream->played = true;
    return channel;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (!stream || !isOpenStream(stream)) return fail(SOUND_ERR_INVALID_PARAM);
    detach(stream);
    unlinkAndFree(stream);
    return true;
}

signed char FSOUND_EAX_SetEnvironment(int environment, float, float, float) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (!state.initialised) return fail(SOUND_ERR_UNINITIALIZED);
    if (environment < 0 || environment >= FSOUND_ENVIRONMENT_COUNT) return fail(SOUND_ERR_INVALID_PARAM);
    state.environment = environment;
    return true;
}

signed char FSOUND_IsPlaying(int channel) {
    LayerState& state = layer();
    std::lock_guard<std::mutex> hold(state.mixLock);
    if (channel < 0 || channel >= state.channelCount) return false;
    return state.channels[channel] != nullptr;
}

int FSOUND_GetOutputRate() {
    LayerState& state = layer();
    return state.initialised ? state.mixRate : 0;
}

signed char FSOUND_SetPaused(int channel, signed char paused) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (!state.initialised) return fail(SOUND_ERR_UNINITIALIZED);
    std::lock_guard<std::mutex> hold(state.mixLock);
    if (channel < 0 || channel >= state.channelCount) return fail(SOUND_ERR_INVALID_PARAM);
    state.paused[channel] = paused != 0;
    return true;
}

signed char FSOUND_Stream_SetPCMPosition(FSOUND_STREAM* stream, int64_t frame) {
    LayerState& state = layer();
    state.lastError = SOUND_ERR_NONE;
    if (!stream || !isOpenStream(stream) || frame < 0) return fail(SOUND_ERR_INVALID_PARAM);
    // The audio thread reads the decoder only under the lock, and waits here meanwhile: the
    // decoder's seek reads a few frames (its frame index was built at open, with no lock held).
    std::lock_guard<std::mutex> hold(state.mixLock);
    const int status = stream->decoder.seek(frame);
    if (status != 0) return fail(status);
    stream->played = false;  // a play that follows starts here, not from the beginning
    return true;
}

int64_t FSOUND_Stream_GetPCMPosition(FSOUND_STREAM* stream) {
    LayerState& state = layer();
    if (!stream || !isOpenStream(stream)) return -1;
    std::lock_guard<std::mutex> hold(state.mixLock);
    return stream->decoder.position();
}
