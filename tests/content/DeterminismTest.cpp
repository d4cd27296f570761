// The generators run again into a fresh folder must write exactly the bytes the build wrote:
// fixed seeds, no clock, no addresses, no uninitialised memory in any file.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The build's output folder, passed in at compile time; the fresh run is compared against the
// copies there.
const std::string kDataDir = VESPERINE_DATA_DIR;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the bytes untranslated; a file that cannot be opened reads as an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Output is discarded, so only std::system's status is checked; any non-zero value fails the
// assertions below.
int run(const std::string& command) { return std::system((command + " > /dev/null").c_str()); }

TEST(Generators, WriteTheSameBytesOnEveryRun) {
    TempDir dir;
    const std::string data = dir.file("data"), gfx = dir.file("gfx"), res = dir.file("res");
    // Each path is wrapped in single quotes so the shell treats a path containing spaces as one
    // argument.
    ASSERT_EQ(run("mkdir -p '" + data + "' '" + gfx + "' '" + res + "'"), 0);
    ASSERT_EQ(run(std::string("'") + GEN_PICTURES + "' '" + data + "' '" + res + "' '" + TYPEFACE_FILE + "'"), 0);
    ASSERT_EQ(run(std::string("'") + GEN_SCENES + "' '" + data + "' '" + gfx + "'"), 0);
    // This generator takes the output file itself rather than a folder.
    ASSERT_EQ(run(std::string("'") + GEN_TRACK + "' '" + data + "/track.mp3'"), 0);

    const std::vector<std::string> files = {
        "data/vesperine.jpg", "data/vesperine2.jpg", "data/crap.jpg",  "data/pave.jpg",   "data/eye.jpg",
        "data/q.jpg",         "data/qmask.jpg",      "data/k2.jpg",    "data/k2mask.jpg", "data/naot2.jpg",
        "data/whitey.jpg",    "data/icki4.jpg",      "data/amorp.qzt", "data/amorpa.qzt", "data/atunne.qzt",
        "data/atunnea.qzt",   "data/cubes.qzt",      "data/cubesa.qzt", "data/flow.qzt",  "data/flowa.qzt",
        "gfx/membrane.tga",   "gfx/spore.tga",       "gfx/conduit.tga", "gfx/plate.tga",  "gfx/silk.tga",
        "data/track.mp3",     "res/dialog.bmp",      "res/vesperine.ico", "res/icon.bmp",      "res/dialog.png",
    };
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string built = readAll(kDataDir + "/" + name), again = readAll(dir.path() + "/" + name);
        // A missing or empty build copy would match a missing rerun file, so emptiness stops the
        // test here.
        ASSERT_FALSE(built.empty());
        // EXPECT rather than ASSERT, so one differing file still lets the remaining files be
        // checked.
        EXPECT_TRUE(built == again) << "differs from the build's copy";
    }
}

}  // namespace
