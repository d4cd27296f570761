// Entry of the native Linux program: into the data folder, then the shell.
#include "base/DataFolder.h"
#include "app/Shell.h"
#include "app/ShowPlayer.h"
#include "app/sdl/SdlBackend.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef VESPERINE_INSTALLED_DATA
// The installed data folder, given relative to the executable's folder as the help text says; a
// build may define its own before this point.
#define VESPERINE_INSTALLED_DATA "../share/vesperine"
#endif

namespace {

// The folder the program's executable lies in, without a trailing slash; empty when unknown.
std::string executableFolder() {
    // SDL allocates this string and returns null when the folder cannot be found, which yields the
    // empty result.
    char* base = SDL_GetBasePath();  // with a trailing slash
    if (!base) return std::string();
    std::string folder(base);
    // The copy is taken before SDL_free releases SDL's string. The loop below strips trailing
    // slashes but keeps a lone '/', so "/opt/v/" becomes "/opt/v" and "/" stays "/".
    SDL_free(base);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        // Help is printed and ends the program with 0 as soon as it is met, whatever arguments
        // follow.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: vesperine [--controls] [--free-run]\n"
                "Tarnquil : Vesperine, a real-time 3D demo. A start-up dialog asks for the resolution,\n"
                "windowed mode and sound; Escape or closing the window ends the show.\n"
                "The show runs at 60 steps a second on any display, and that show is the one checked\n"
                "against the WCAG 2.2 flash thresholds.\n"
                "\n"
                "  --controls  let the viewer move around the show with these keys (without it,\n"
                "              every key but Escape does nothing, as at a party):\n"
                "%s"
                "  --free-run  the unpaced loop: one step per frame, as fast as the machine and\n"
                "              display allow, so the show's motion follows the frame rate; the\n"
                "              flash check does not cover this mode, and it has no controls\n"
                "\n"
                "The data (data/, gfx/, res/) is read from the folder beside the program, or from\n"
                "%s relative to it for an installed program.\n",
                playerKeysHelp, VESPERINE_INSTALLED_DATA);
            return 0;
        }
        if (std::strcmp(argv[i], "--free-run") == 0) {
            options.paced = false;
            continue;
        }
        if (std::strcmp(argv[i], "--controls") == 0) {
            options.controls = true;
            continue;
        }
        // Any other argument ends with exit code 2 before the data folder or the shell is touched.
        std::fprintf(stderr, "vesperine: unknown argument '%s' (see --help)\n", argv[i]);
        return 2;
    }
    enterDataFolder(executableFolder(), VESPERINE_INSTALLED_DATA);
    const int exitCode = WinMain(options);
    // Closing video here also clears the ready flag, so the same shutdown registered with atexit
    // finds nothing left to do.
    sdlBackendShutdown();
    return exitCode;
}
