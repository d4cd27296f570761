// Entry of the Windows program: a GUI-subsystem WinMain that enters the folder holding the
// program (and its data/ and gfx/ beside it) and runs the shell.
#include "base/DataFolder.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

// The shell's entry (WinMain in app/Shell.h: dialog, music, window, loop, teardown). The
// system's entry below owns the symbol WinMain, so the Windows build compiles the shell's
// under this name (see CMakeLists.txt).
int shellWinMain();

namespace {

// The folder the program's executable lies in, without a trailing separator; empty when unknown.
std::string executableFolder() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut off: try again with room for it
    }
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The release is unpacked anywhere and started from anywhere; its data lies beside it.
    enterDataFolder(executableFolder(), "");
    return shellWinMain();
}
