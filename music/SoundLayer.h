// The sound layer under the music logic: the FSOUND entry points the music calls, with the
// same arguments and the results it relies on. It streams an MP3 file from disk with libmpg123,
// decoding ahead in small chunks, and plays it once through the platform's audio output.
// Failures are reported as codes of the error-text table (9 file not found, 10 not an MP3,
// 3 output device cannot be opened).
#pragma once

#include <cstdint>

struct FSOUND_STREAM;

enum FSOUND_OUTPUTTYPES { FSOUND_OUTPUT_NOSOUND = 0, FSOUND_OUTPUT_PLATFORM = 1 };

int FSOUND_GetOutput();
signed char FSOUND_SetOutput(int outputType);
signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int flags);  // true on success
void FSOUND_Close();
int FSOUND_GetError();
FSOUND_STREAM* FSOUND_Stream_OpenMpeg(const char* path, unsigned int mode);  // null on failure
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);  // a channel, or -1 on failure
signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
signed char FSOUND_EAX_SetEnvironment(int environment, float volume, float decayTime, float damping);
