// Soundtrack playback over the sound layer, and the error texts of its codes.
#include "music/Music.h"

#include "base/Globals.h"
#include "demo/ShowTime.h"
#include "music/SoundLayer.h"

#include <cstdlib>

FSOUND_STREAM* musicStream = nullptr;
int musicChannel = -1;

const SoundLayerCalls fsoundCalls = {
    FSOUND_GetOutput,      FSOUND_SetOutput,        FSOUND_Init,
    FSOUND_Close,          FSOUND_GetError,         FSOUND_Stream_OpenMpeg,
    FSOUND_Stream_Play,    FSOUND_Stream_Close,     FSOUND_EAX_SetEnvironment,
    FSOUND_IsPlaying,      FSOUND_GetOutputRate,    FSOUND_SetPaused,
    FSOUND_Stream_SetPCMPosition,
};

SoundLayerCalls soundLayer = fsoundCalls;

namespace {

const char* const soundtrackPath = "data\\track.mp3";
constexpr unsigned int soundtrackMode = 4176;  // 16-bit, stereo, played once
static_assert(soundtrackMode == musicStreamMode, "the soundtrack's mode bits");

// The layer's code for a call that failed; a failure it gave no code for still counts as one.
int failureCode(int fallback) {
    const int code = soundLayer.getError();
    return code != SOUND_ERR_NONE ? code : fallback;
}

// Shows the text of the layer's last error, closes the layer and ends the process.
[[noreturn]] void failFatally() {
    showErrorBox(fmodErrorText(soundLayer.getError()));
    soundLayer.close();
    std::exit(1);
}

}  // namespace

void openMusic() {
    if (launchSettings.noSound) return;
    soundLayer.setOutput(soundLayer.getOutput());
    // Without an output the demo runs silent; the stream is opened all the same, so a missing
    // soundtrack still stops the start-up.
    if (!soundLayer.init(44100, 16, 0)) launchSettings.noSound = true;
    musicStream = soundLayer.streamOpenMpeg(soundtrackPath, soundtrackMode);
    if (!musicStream) failFatally();
}

void playMusic() {
    if (launchSettings.noSound) return;
    // On failure the stream stays open and the window stays up: the process exit takes them.
    musicChannel = soundLayer.streamPlay(-1, musicStream);
    if (musicChannel == -1) failFatally();
    soundLayer.eaxSetEnvironment(7, 0.5f, 10.0f, 0.3f);
}

void stopMusic() {
    if (launchSettings.noSound) return;
    soundLayer.streamClose(musicStream);
    soundLayer.close();
    musicStream = nullptr;
    musicChannel = -1;
}

int seekMusic(int64_t step) {
    if (launchSettings.noSound || !musicStream || musicChannel < 0 || step < 0) return SOUND_ERR_NONE;
    const int64_t frame = soundFrameOfStep(step, soundLayer.getOutputRate());
    // Past the soundtrack's end the move succeeds: the soundtrack has ended there, and nothing
    // is heard.
    if (!soundLayer.streamSetPCMPosition(musicStream, frame)) return failureCode(SOUND_ERR_FILE_BAD);
    // A soundtrack that had played to its end goes back on its channel, from the new place.
    if (!soundLayer.isPlaying(musicChannel) && soundLayer.streamPlay(musicChannel, musicStream) < 0)
        return failureCode(SOUND_ERR_PLAY);
    return SOUND_ERR_NONE;
}

int pauseMusic(bool paused) {
    if (launchSettings.noSound || musicChannel < 0) return SOUND_ERR_NONE;
    if (!soundLayer.setPaused(musicChannel, paused)) return failureCode(SOUND_ERR_PLAY);
    return SOUND_ERR_NONE;
}

const char* fmodErrorText(int code) {
    static const char* const texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "Incorrect mixer selected",
        "An invalid parameter was passed to this function",
        "Tried to use A3D and not an A3D hardware card, or dll didnt exist, try another output type.",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Failed to allocate a new channel",
    };
    const unsigned int index = static_cast<unsigned int>(code);  // negative codes become huge
    return index < sizeof texts / sizeof texts[0] ? texts[index] : "Unknown error";
}
