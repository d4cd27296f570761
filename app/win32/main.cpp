// Entry of the Windows program: a GUI-subsystem WinMain that enters the folder holding the
// program (and its data/ and gfx/ beside it) and runs the shell.
#include "app/ShellOptions.h"
#include "app/ShowPlayer.h"
#include "base/DataFolder.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

// The shell's entry (WinMain in app/Shell.h: dialog, music, window, loop, teardown). The
// system's entry below owns the symbol WinMain, so the Windows build compiles the shell's
// under this name (see CMakeLists.txt).
int shellWinMain(const ShellOptions& options);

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

// Whether the command line holds `option` as a word of its own.
bool hasOption(const char* commandLine, const char* option) {
    const std::string line = commandLine ? commandLine : "";
    const std::string word = option;
    for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool startsWord = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
        const bool endsWord = end == line.size() || line[end] == ' ' || line[end] == '\t';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (hasOption(commandLine, "--help") || hasOption(commandLine, "/?")) {
        const std::string usage = std::string(
            "Usage: vesperine.exe [--controls] [--free-run]\n"
            "\n"
            "--controls: move around the show with these keys (without it, every key but Escape\n"
            "does nothing):\n") + playerKeysHelp +
            "--free-run: the unpaced loop, one step per frame, as fast as the machine draws; the\n"
            "flash check does not cover it, and it has no controls.\n";
        std::fputs(usage.c_str(), stderr);
        MessageBoxA(nullptr, usage.c_str(), "Tarnquil : Vesperine", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    ShellOptions options;
    options.paced = !hasOption(commandLine, "--free-run");
    options.controls = hasOption(commandLine, "--controls");
    // The release is unpacked anywhere and started from anywhere; its data lies beside it.
    enterDataFolder(executableFolder(), "");
    return shellWinMain(options);
}
