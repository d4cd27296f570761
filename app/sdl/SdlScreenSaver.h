// Letting the screen saver and display power-saving go ahead again after SDL_DisableScreenSaver.
#pragma once

struct SDL_Window;

// SDL_EnableScreenSaver(), made to hold on X11 as well: without a session bus SDL 2.26 keeps
// the X server's screen saver suspended after it, until the program ends. `window` is any
// window of the program (null: SDL's call alone).
void allowScreenSaver(SDL_Window* window);
