// The sound layer under the music logic: the FSOUND entry points the music calls, with the
// same arguments and the results it relies on. It streams an MP3 file from disk with libmpg123,
// decoding a block at a time as the output device asks for samples (never the whole file),
// mixes the playing streams and feeds the platform's audio output. Every entry point is made
// from one thread (the main thread); the mixing runs on the output's audio thread.
//
// Failures are reported as codes of the error-text table (see fmodErrorText), read back with
// FSOUND_GetError: 9 file not found, 10 not an MP3, 3 output device cannot be opened.
#pragma once

#include <cstdint>

struct FSOUND_STREAM;

// Where the mixed sound goes.
enum FSOUND_OUTPUTTYPES {
    FSOUND_OUTPUT_NOSOUND = 0,   // nothing is opened; streams play without being heard
    FSOUND_OUTPUT_PLATFORM = 1,  // the platform's audio output (SDL2, waveOut, or the headless one)
};

// Mode bits of FSOUND_Stream_OpenMpeg. Other bits are rejected as an invalid parameter.
enum : unsigned int {
    FSOUND_16BITS = 0x10,     // 16-bit samples; the only sample size there is, so always implied
    FSOUND_STEREO = 0x40,     // keep left and right; without it both sides play the mono mix
    FSOUND_PLAYONCE = 0x1000, // play to the end once; streams never loop, so always implied
};

// The soundtrack's mode: 16-bit stereo, played once (4176).
constexpr unsigned int musicStreamMode = FSOUND_16BITS | FSOUND_STEREO | FSOUND_PLAYONCE;

// Error codes, the keys of the error-text table.
enum SoundErrorCode : int {
    SOUND_ERR_NONE = 0,
    SOUND_ERR_BUSY = 1,               // already initialised
    SOUND_ERR_UNINITIALIZED = 2,
    SOUND_ERR_INIT = 3,               // the output device cannot be opened
    SOUND_ERR_PLAY = 5,
    SOUND_ERR_FILE_NOTFOUND = 9,
    SOUND_ERR_FILE_FORMAT = 10,       // not an MP3 stream
    SOUND_ERR_FILE_BAD = 11,          // the file cannot be read
    SOUND_ERR_MEMORY = 12,
    SOUND_ERR_INVALID_PARAM = 15,
    SOUND_ERR_CHANNEL_ALLOC = 18,     // every channel is busy
};

// Environment numbers accepted by FSOUND_EAX_SetEnvironment: 0 to 25. The layer has no reverb:
// the setting is kept and has no audible effect.
constexpr int FSOUND_ENVIRONMENT_COUNT = 26;

// Limits of FSOUND_Init.
constexpr int FSOUND_MIN_MIXRATE = 4000;
constexpr int FSOUND_MAX_MIXRATE = 192000;
constexpr int FSOUND_MAX_CHANNELS = 64;

// The output type in use; FSOUND_OUTPUT_PLATFORM until set otherwise.
int FSOUND_GetOutput();
// Chooses the output type; false (code 1) once initialised, false (code 15) for an unknown type.
signed char FSOUND_SetOutput(int outputType);
// Opens the output at `mixRate` frames per second with `maxChannels` channels to play streams
// on; flags are accepted and unused. True on success; false with code 1 when already
// initialised, 15 for values outside the limits, 3 when the output device cannot be opened.
signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int flags);
// Stops the output at once and frees everything: every open stream (their handles become
// invalid) and the device. Safe to call at any time, also when never initialised.
void FSOUND_Close();
// The code of the last failure; each entry point that can fail resets it to 0 first.
int FSOUND_GetError();

// Opens an MP3 file for streaming; `path` is a data path ("data\track.mp3"). Works also
// before or without a successful FSOUND_Init. Reads the frame headers once, for the frame
// index that seeks need (so no seek has to read the whole file while the output waits); no
// decoding: that happens while the stream plays. Null on failure: 9 no such file, 10 not an
// MP3 stream, 11 unreadable, 12 out of memory, 15 null path or unknown mode bits.
FSOUND_STREAM* FSOUND_Stream_OpenMpeg(const char* path, unsigned int mode);
// Starts the stream from its beginning (or from where FSOUND_Stream_SetPCMPosition put it) on
// `channel` (-1: the first free one) and returns the
// channel; a stream already playing keeps playing and its channel is returned. -1 on failure:
// 2 not initialised, 15 unknown stream or channel out of range, 18 no free channel (a given
// channel that is busy is taken over). Playback goes on in the background until the stream
// ends or is closed.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Stops the stream at once and frees it. False (code 15) for a handle that is not open.
signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
// Sets the reverb environment (kept, no audible effect). False with 2 when not initialised,
// 15 for an environment outside 0 to 25.
signed char FSOUND_EAX_SetEnvironment(int environment, float volume, float decayTime, float damping);
// True while a stream plays on `channel` (it has not reached its end and was not closed); a
// paused stream still plays.
signed char FSOUND_IsPlaying(int channel);
// The rate the output mixes at, in frames a second; 0 when not initialised.
int FSOUND_GetOutputRate();
// Pauses (true) or resumes (false) the stream on `channel`: while paused it is not decoded and
// adds silence, so it goes on from the same sample. A stream played on the channel starts
// unpaused. False with 2 when not initialised, 15 for a channel out of range.
signed char FSOUND_SetPaused(int channel, signed char paused);
// Moves a stream to sample frame `frame` of its decoded sound, exactly: the samples it gives
// from there equal those of a play from the start. It reads a few frames around the target
// (the frame index was built at open); a frame past the end of the sound ends the stream there,
// which is a success. A stream on no channel (never played, or played to its end) starts from
// there at its next FSOUND_Stream_Play, instead of from the beginning. False with 15 for a
// handle that is not open or a negative frame, 11 when the file cannot be read.
signed char FSOUND_Stream_SetPCMPosition(FSOUND_STREAM* stream, int64_t frame);
// The sample frame a stream's next decoded sample has; -1 for a handle that is not open.
int64_t FSOUND_Stream_GetPCMPosition(FSOUND_STREAM* stream);

// The entry points the music logic calls, gathered in one place so a test can stand in for the
// layer and watch the calls. `soundLayer` (defined with the music logic) holds the real ones.
struct SoundLayerCalls {
    int (*getOutput)();
    signed char (*setOutput)(int outputType);
    signed char (*init)(int mixRate, int maxChannels, unsigned int flags);
    void (*close)();
    int (*getError)();
    FSOUND_STREAM* (*streamOpenMpeg)(const char* path, unsigned int mode);
    int (*streamPlay)(int channel, FSOUND_STREAM* stream);
    signed char (*streamClose)(FSOUND_STREAM* stream);
    signed char (*eaxSetEnvironment)(int environment, float volume, float decayTime, float damping);
    signed char (*isPlaying)(int channel);
    int (*getOutputRate)();
    signed char (*setPaused)(int channel, signed char paused);
    signed char (*streamSetPCMPosition)(FSOUND_STREAM* stream, int64_t frame);
};

extern SoundLayerCalls soundLayer;
// The real layer's entry points (what soundLayer starts as).
extern const SoundLayerCalls fsoundCalls;
