// The one way every data file is opened. Paths are written the system's way, relative to the
// working directory with backslashes ("data\amorp.qzt", "gfx\wood.tga"); this helper turns
// them into real paths, and where the exact name does not exist it matches each component
// ignoring ASCII case, as Windows would, so "gfx\WOOD.TGA" finds "gfx/wood.tga".
#pragma once

#include <cstdio>
#include <string>

// The path as it exists on disk: backslashes become slashes; each component that does not
// exist as written is replaced by the first directory entry equal to it ignoring ASCII case.
// When nothing matches, the converted path is returned unchanged (opening it then fails).
std::string resolveDataPath(const char* path);

// fopen on resolveDataPath(path). Returns null with errno set like fopen when it fails, and
// with EISDIR when the path names a folder.
FILE* openDataFile(const char* path, const char* mode);
