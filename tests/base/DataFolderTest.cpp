// Finding the data folder from the executable's folder: beside it in a build tree, the
// installed share folder otherwise, nothing when neither holds data/.
#include "base/DataFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// When both bin/data and the installed folder hold data/, the program's own folder wins and comes
// back just as it was passed.
TEST(DataFolderTest, PrefersTheFolderBesideTheProgram) {
    TempDir tree;
    const std::string bin = tree.path() + "/bin";
    fs::create_directories(bin + "/data");
    fs::create_directories(tree.path() + "/share/vesperine/data");
    EXPECT_EQ(findDataFolder(bin, "../share/vesperine"), bin);
}

TEST(DataFolderTest, FallsBackToTheInstalledFolder) {
    TempDir tree;
    const std::string bin = tree.path() + "/bin";
    fs::create_directories(bin);
    fs::create_directories(tree.path() + "/share/vesperine/data");
    // The installed folder is reached through bin/../share/vesperine, and it is expected back in
    // normal form with the '..' resolved.
    EXPECT_EQ(fs::path(findDataFolder(bin, "../share/vesperine")),
              fs::path(tree.path() + "/share/vesperine").lexically_normal());
}

TEST(DataFolderTest, NoDataAnywhereStaysInTheWorkingDirectory) {
    TempDir tree, start;
    const std::string bin = tree.path() + "/bin";
    fs::create_directories(bin);
    fs::create_directories(tree.path() + "/share/vesperine");  // no data/ inside
    // An empty program folder also gives an empty result.
    EXPECT_EQ(findDataFolder(bin, "../share/vesperine"), "");
    EXPECT_EQ(findDataFolder("", "../share/vesperine"), "");

    ScopedWorkingDirectory inStart(start.path());
    // When nothing is found, enterDataFolder reports failure and does not change the working
    // directory.
    EXPECT_FALSE(enterDataFolder(bin, "../share/vesperine"));
    EXPECT_EQ(fs::current_path(), fs::path(start.path()));
}

TEST(DataFolderTest, EntersTheFolderSoRelativePathsWork) {
    TempDir tree, start;
    const std::string bin = tree.path() + "/bin";
    // Writing the file also makes bin/ and bin/data/, so the program's folder exists only through
    // it.
    tree.write("bin/data/track.mp3", "x");
    ScopedWorkingDirectory inStart(start.path());
    ASSERT_TRUE(enterDataFolder(bin, "../share/vesperine"));
    // The relative path data/... now reaches the file, so the working directory is bin.
    EXPECT_TRUE(fs::exists("data/track.mp3"));
}
