// Soundtrack playback: the three steps the shell makes (open before the window, play before
// the loop, stop in the teardown), the sound library's error texts, and the error box.
#pragma once

#include <cstdint>

struct FSOUND_STREAM;

extern FSOUND_STREAM* musicStream;  // the open soundtrack stream, null when none
extern int musicChannel;            // the channel it plays on, -1 before playMusic

// Initialises the sound layer and opens "data\track.mp3". A failed initialisation turns
// noSound true and goes on; a stream that cannot be opened shows the error box and ends the
// process with exit code 1. Called only while noSound is false (and does nothing otherwise).
void openMusic();
// Starts the stream on any channel and sets the environment; exit code 1 when play fails.
// Makes no call at all when noSound is true.
void playMusic();
// Closes the stream and the sound layer. Called by the teardown; makes no call at all when
// noSound is true.
void stopMusic();
// Puts the playing soundtrack at the first sample of the show's step `step` (soundFrameOfStep),
// exactly; a soundtrack that had played to its end plays again from there, and one put past
// its end is silent (a success). No call at all while noSound is true or before playMusic.
// Returns 0 when the sound followed or nothing was asked of it, else the sound layer's error
// code of the call that failed (for fmodErrorText): the sound is then not at that step.
int seekMusic(int64_t step);
// Pauses or resumes the soundtrack where it is. No call at all while noSound is true or before
// playMusic. Returns 0 or the sound layer's error code, as seekMusic.
int pauseMusic(bool paused);
// The text for a sound-layer error code; codes are compared unsigned, unknown ones give
// "Unknown error". The texts are constant.
const char* fmodErrorText(int code);
// Shows "message\n" in a box captioned "Error", owned by the demo window when it exists.
// The text is formatted into a 200-byte buffer with a bounded write: a longer one is cut.
void showErrorBox(const char* message);
