// Where the program's data lives: the folder beside the executable that holds data/, so the
// relative paths ("data\amorp.qzt", "gfx\wood.tga", "res\dialog.bmp") work from any start folder.
#pragma once

#include <string>

// The executable's own folder when it holds a data/ folder (a build tree: bin/ with bin/data),
// otherwise executableFolder/installedRelative when that holds data/ (an installed program,
// e.g. "../share/vesperine"). Empty when neither does.
std::string findDataFolder(const std::string& executableFolder, const std::string& installedRelative);

// Changes the working directory to findDataFolder(...). When there is none, or the change
// fails, it says so on standard error, stays where it is and returns false.
bool enterDataFolder(const std::string& executableFolder, const std::string& installedRelative);
