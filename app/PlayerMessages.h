// What passes between the show's player and a backend's own controls: the message that carries
// a command of the web page's control bar, and where the show stands, for the bar to show.
// Declared here, with the player; each backend implements playerStatus.
#pragma once

#include <cstdint>

// The program's own message (in WM_APP's range): a command of the web page's control bar, for
// the player (wParam a PlayerCommand of app/ShowPlayer.h, lParam its argument).
enum : uint32_t { WM_PLAYER = 0x8001 };

// Where the show stands, after every pass of the paced loop with player controls: the step
// shown, whether it is paused or loops. The web page's control bar shows it; elsewhere nothing.
void playerStatus(int64_t step, bool paused, bool looping);
