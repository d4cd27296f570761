// Placeholder: silent music until the sound layer lands.
#include "music/Music.h"

FSOUND_STREAM* musicStream = nullptr;

void openMusic() {}
void playMusic() {}
void stopMusic() {}
const char* fmodErrorText(int) { return "Unknown error"; }
