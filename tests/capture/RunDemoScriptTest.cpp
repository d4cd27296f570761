// scripts/run-demo.sh picks what to run: the demo on a display, otherwise a video of the show
// made with vesperine-capture, and then says where the video is. Run here on a copy of the
// script beside stand-ins for the build and the two programs.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RunDemoScript, WithoutADisplayRendersAVideoAndSaysWhere) {
    TempDir dir;
    const std::string root = dir.path();
    fs::copy_file(std::string(VESPERINE_SOURCE_DIR) + "/scripts/run-demo.sh", dir.file("scripts/run-demo.sh"));
    dir.write("scripts/setup.sh", "#!/bin/sh\nexit 0\n");
    // The stand-ins note how they were started; the capture fails when asked to.
    dir.write("build/bin/vesperine", "#!/bin/sh\necho \"demo $*\" >\"$(dirname \"$0\")/started\"\n");
    dir.write("build/bin/vesperine-capture",
              "#!/bin/sh\necho \"capture $*\" >\"$(dirname \"$0\")/started\"\n"
              "[ -z \"$FAIL_CAPTURE\" ]\n");
    for (const char* script : {"scripts/setup.sh", "build/bin/vesperine", "build/bin/vesperine-capture"})
        fs::permissions(root + "/" + script, fs::perms::owner_all);

    const struct {
        const char* what;
        std::string env;
        int status;
        std::string started;  // the stand-in's note
        std::string says;     // a part of standard output, empty for none expected
    } cases[] = {
        {"no display", "-u DISPLAY -u WAYLAND_DISPLAY", 0,
         "capture --video " + root + "/build/vesperine.mp4 --preset veryfast\n",
         "the show is in " + root + "/build/vesperine.mp4"},
        {"no display, video named", "-u DISPLAY -u WAYLAND_DISPLAY VESPERINE_VIDEO=" + root + "/show.mp4", 0,
         "capture --video " + root + "/show.mp4 --preset veryfast\n", "the show is in " + root + "/show.mp4"},
        {"no display, capture fails", "-u DISPLAY -u WAYLAND_DISPLAY FAIL_CAPTURE=1", 1,
         "capture --video " + root + "/build/vesperine.mp4 --preset veryfast\n", ""},
        {"a display", "-u WAYLAND_DISPLAY DISPLAY=:7", 0, "demo \n", ""},
    };
    for (const auto& c : cases) {
        fs::remove(root + "/build/bin/started");
        const std::string command = "env -u VESPERINE_BUILD_DIR " + c.env + " '" + root + "/scripts/run-demo.sh' >'" +
                                    root + "/out' 2>'" + root + "/err'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.what << "\n" << slurp(root + "/err");
        EXPECT_EQ(slurp(root + "/build/bin/started"), c.started) << c.what;
        const std::string out = slurp(root + "/out");
        if (c.says.empty())
            EXPECT_EQ(out.find("the show is in"), std::string::npos) << c.what << ": " << out;
        else
            EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    }
}

}  // namespace
