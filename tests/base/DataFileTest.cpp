// Data paths: backslashes, the case-insensitive fallback per component, folders refused.
#include "base/DataFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

// A lookup matches each folder and the file name on its own, so letter case can differ in several
// places at once: "data\\amorp.qzt" finds Data/Amorp.qzt. When some part matches nothing, the
// result is the asked path with its backslashes turned into slashes.
TEST(DataFile, ResolvesBackslashesAndLetterCaseLikeWindows) {
    TempDir dir;
    dir.write("gfx/wood.tga", "w");
    dir.write("Data/Amorp.qzt", "m");
    dir.write("data2/exact.jpg", "e");
    std::filesystem::create_directories(dir.file("gfx/maps/x"));
    // The data paths are relative, so the temp folder is made the working directory while the
    // checks run.
    ScopedWorkingDirectory here(dir.path());

    struct Case {
        const char* asked;
        const char* found;
    } cases[] = {
        {"gfx\\wood.tga", "gfx/wood.tga"},
        {"gfx\\WOOD.TGA", "gfx/wood.tga"},
        {"GFX\\Wood.Tga", "gfx/wood.tga"},
        {"data\\amorp.qzt", "Data/Amorp.qzt"},
        {"data2/exact.jpg", "data2/exact.jpg"},
        {"gfx\\missing.tga", "gfx/missing.tga"},  // nothing matches: the converted path, unchanged
        {"nowhere\\wood.tga", "nowhere/wood.tga"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveDataPath(c.asked), c.found) << c.asked;

    // openDataFile resolves the path in the same way before it opens the file, so the upper-case
    // backslash path reads the byte written to gfx/wood.tga.
    FILE* f = openDataFile("GFX\\WOOD.TGA", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'w');
    std::fclose(f);
}

TEST(DataFile, MissingFilesAndFoldersDoNotOpen) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("gfx/maps"));
    ScopedWorkingDirectory here(dir.path());

    // errno is cleared first, so the check below sees the value openDataFile left and not one from
    // an earlier call.
    errno = 0;
    EXPECT_EQ(openDataFile("gfx\\absent.tga", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // A trailing backslash, a folder named in the wrong case, and a bare folder name all resolve
    // to a directory, and each must fail with EISDIR.
    for (const char* folder : {"gfx\\", "gfx\\MAPS", "gfx"}) {
        errno = 0;
        EXPECT_EQ(openDataFile(folder, "rb"), nullptr) << folder;
        EXPECT_EQ(errno, EISDIR) << folder;
    }
}
