// qztinfo as a user runs it: the JSON report of a small scene, member by member, the summary
// with its warnings, failures that still report their status, and usage errors.
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Holds one run of the tool: the exit status, which qztinfo() sets to -1 when the process did not
// exit normally, so that it never matches a real status of 0 to 255, and everything the run wrote
// to standard output and to standard error.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string rather
// than an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs qztinfo with `args` (shell words) in `dir`.
ToolRun qztinfo(const TempDir& dir, const std::string& args) {
    // The cd makes the relative paths in `args` resolve inside `dir`. `args` is not quoted, so the
    // shell splits it into words and applies any quotes it contains. Both streams go to files in
    // `dir`, so a test must not write files of its own named stdout.txt or stderr.txt.
    const std::string command = "cd '" + dir.path() + "' && '" QZTINFO_PATH "' " + args + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.path() + "/stdout.txt"),
            readFile(dir.path() + "/stderr.txt")};
}

// One material with a textured sub-material, a box-like object without material and a
// textured triangle; a camera and a light; tracks for both objects, one of them empty.
void writeScene(const TempDir& dir) {
    qzt::MeshDesc mesh;
    qzt::MaterialDesc& m = mesh.materials.emplace_back();
    m.colour = {255, 0, 16};
    // A backslash and two UTF-8 bytes: the JSON report escapes the backslash and passes the UTF-8
    // bytes through unchanged, while the summary prints the text exactly as stored.
    m.texture = "gfx\\W\xc3\xa9.tga";
    // The quote checks the JSON escaping (a\"b); the summary prints it unescaped.
    m.subMaterials.emplace_back().texture = "a\"b";
    mesh.cameraCount = 1;
    mesh.lightCount = 2;

    qzt::ObjectDesc& tri = mesh.objects.emplace_back();
    tri.name = "tri";
    tri.materialIndex = 0;
    // Only the last of the eight extent points is set. The report writes 0.1f with nine
    // significant digits (0.100000001) and 1e10f as 1e+10.
    tri.extentPoints[7] = {0.1f, -2.5f, 1e10f};
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.edgeFlags = {1, 0, 255};
    qzt::FaceDesc& f = tri.faces.emplace_back();
    f.corners = {0, 1, 2};
    f.edges = {2, 1, 0};
    f.subMaterial = 3;
    f.texCorners = {1, 0, 1};
    f.normal = {0, 0, 1};
    // The corners are written as 0,1,2, and the report lists them as [2,1,0]. Each vertex shows up
    // there with one of these normals.
    f.cornerNormals = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    tri.texVertices = {{0.5f, 0.25f}, {2.0f, -1.0f}};

    // No material is set for this object, and the report shows its materialIndex as -1.
    qzt::ObjectDesc& bare = mesh.objects.emplace_back();
    bare.name = "bare";
    // The animation below is named like the mesh plus "a" and sits beside it, which is how the
    // summary run with only the animation finds this mesh.
    ASSERT_TRUE(qzt::writeMeshFile(dir.file("data/scene.qzt"), mesh));

    qzt::AnimDesc anim;
    anim.firstFrame = 0;
    anim.lastFrame = 100;
    anim.frameExtra = -1;
    qzt::CameraDesc& c = anim.cameras.emplace_back();
    // The position keys are at frames 0 and 50. At --frame 55, past the last key, the report gives
    // position (0,-10,0), and the view matrix's last row holds 0,10,0, the negated position.
    c.fov = {0.5f};
    c.positionKeys = {{0, {0, 0, 0}}, {50, {0, -10, 0}}};
    c.targetKeys = {{0, {0, 10, 0}}};
    qzt::LightDesc& l = anim.lights.emplace_back();
    l.kind = 2;
    l.colour = {1, 0.5f, 0};
    l.param = 3;
    l.keys = {{4, {1, 2, 3}}};
    // Only "tri" gets a track. Its empty pose at frame 0 is reported as zeros with a final 1. The
    // twelve floats at frame 60 become [1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1]. The report still
    // lists "bare" as a track with no keys.
    anim.tracks.push_back({1, "tri", {{0, {}}, {60, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}}}});
    ASSERT_TRUE(qzt::writeAnimFile(dir.file("data/scenea.qzt"), anim));
}

TEST(QztInfo, JsonReportHasEveryMember) {
    TempDir dir;
    writeScene(dir);
    // The shell word keeps a single backslash (data\scene.qzt), so the tool must accept that
    // separator. Naming both files with --frame adds the "at" member.
    const ToolRun r = qztinfo(dir, "--json 'data\\scene.qzt' data/scenea.qzt --frame 55");
    ASSERT_EQ(r.status, 0) << r.err;
    // A well-formed scene produces no reader notes.
    EXPECT_EQ(r.err, "");
    const std::string expected =
        "{\"mesh\":{\"status\":0,"
        "\"materials\":[{\"colour\":[255,0,16],\"texture\":\"gfx\\\\W\xc3\xa9.tga\",\"subMaterials\":["
        "{\"colour\":[0,0,0],\"texture\":\"a\\\"b\",\"subMaterials\":[]}]}],"
        "\"cameraCount\":1,\"lightCount\":2,"
        "\"objects\":[{\"name\":\"tri\",\"materialIndex\":0,\"extentPoints\":["
        "[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0.100000001,-2.5,1e+10]],"
        "\"vertices\":[{\"position\":[0,0,0],\"normal\":[1,0,0]},{\"position\":[1,0,0],\"normal\":[0,1,0]},"
        "{\"position\":[0,1,0],\"normal\":[0,0,1]}],"
        "\"edgeFlags\":[1,0,255],\"texVertices\":[[0.5,0.75],[1,1]],"
        "\"faces\":[{\"corners\":[2,1,0],\"edges\":[2,1,0],\"texCorners\":[1,0,1],\"normal\":[0,0,1],"
        "\"material\":[0,0]}]},"
        "{\"name\":\"bare\",\"materialIndex\":-1,\"extentPoints\":["
        "[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]],"
        "\"vertices\":[],\"edgeFlags\":[],\"texVertices\":[],\"faces\":[]}]},"
        "\"animation\":{\"status\":0,\"firstFrame\":0,\"lastFrame\":100,\"frameExtra\":-1,"
        "\"cameras\":[{\"fov\":[0.5],\"positionKeys\":[{\"frame\":0,\"value\":[0,0,0]},"
        "{\"frame\":50,\"value\":[0,-10,0]}],\"targetKeys\":[{\"frame\":0,\"value\":[0,10,0]}]}],"
        "\"lights\":[{\"kind\":2,\"colour\":[1,0.5,0],\"param\":3,\"keys\":[{\"frame\":4,\"value\":[1,2,3]}]}],"
        "\"tracks\":[{\"name\":\"tri\",\"keys\":[{\"frame\":0,\"pose\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]},"
        "{\"frame\":60,\"pose\":[1,0,0,0,0,1,0,0,0,0,1,0,10,20,30,1]}]},{\"name\":\"bare\",\"keys\":[]}]},"
        "\"at\":{\"frame\":55,\"cameras\":[{\"position\":[0,-10,0],"
        "\"viewMatrix\":[1,0,0,0,0,1,0,0,0,0,1,0,0,10,0,1]}],\"objects\":[{\"key\":0},null]}}\n";
    // At frame 55 "tri" uses key 0, since its next key is at 60, and "bare", having no keys, is
    // null.
    EXPECT_EQ(r.out, expected);
}

TEST(QztInfo, ReaderNotesGoToStandardError) {
    TempDir dir;
    qzt::MeshDesc mesh;
    qzt::ObjectDesc& o = mesh.objects.emplace_back();
    o.name = "o";
    o.vertices = {{0, 0, 0}};
    o.edgeFlags = {0};
    // A default face has no material, which produces the first note. Its texCorners and material
    // then appear as null in the JSON.
    o.faces.emplace_back();
    qzt::writeMeshFile(dir.file("m.qzt"), mesh);
    qzt::AnimDesc anim;
    // A track with no keys gives the second note, yet the exit status stays 0.
    anim.tracks.push_back({1, "o", {}});
    qzt::writeAnimFile(dir.file("a.qzt"), anim);
    const ToolRun r = qztinfo(dir, "--json m.qzt a.qzt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "obj 'o' face 0 has no material!\nno animakeys!\n");
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(r.out.rfind("{\"mesh\":{\"status\":0,", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"faces\":[{\"corners\":[0,0,0],\"edges\":[0,0,0],\"texCorners\":null,"
                         "\"normal\":[0,0,1],\"material\":null}]"),
              std::string::npos)
        << r.out;
}

TEST(QztInfo, FailedLoadsStillReportTheirStatus) {
    TempDir dir;
    writeScene(dir);
    std::string bytes = readFile(dir.path() + "/data/scene.qzt");
    // Cutting the mesh to 40 bytes makes loading stop at an unexpected end of file, and the report
    // gives the mesh status 2.
    dir.write("short.qzt", bytes.substr(0, 40));
    ToolRun r = qztinfo(dir, "--json short.qzt data/scenea.qzt --frame 3");
    // Any failed load makes the exit status 1, but the JSON is still printed.
    EXPECT_EQ(r.status, 1);
    // The animation finds no objects to match, so it reports 1 ("animation not initialized").
    EXPECT_EQ(r.out, "{\"mesh\":{\"status\":2},\"animation\":{\"status\":1},"
                     "\"at\":{\"frame\":3,\"cameras\":[],\"objects\":[]}}\n");
    EXPECT_NE(r.err.find("Unexpected end of file: "), std::string::npos) << r.err;

    r = qztinfo(dir, "--json missing.qzt");
    EXPECT_EQ(r.status, 1);
    // Given a single file, the report has no animation member at all. A file that cannot be opened
    // gives status 1.
    EXPECT_EQ(r.out, "{\"mesh\":{\"status\":1}}\n");
    EXPECT_EQ(r.err.rfind("Unable to open file: ", 0), 0u);
}

TEST(QztInfo, SummaryListsTheSceneAndWarnsAboutWhatTheDemoNeeds) {
    TempDir dir;
    writeScene(dir);
    // The animation alone finds its mesh beside it.
    const ToolRun r = qztinfo(dir, "data/scenea.qzt");
    // The two warnings come from the keyless "bare" track and from the mesh's lightCount of 2
    // against the animation's single light.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "data/scenea.qzt: animation for data/scene.qzt, status 0\n"
              "  frames 0 to 100 (extra -1)\n"
              "  cameras: 1\n"
              "    [0] 1 fov value, position 2 keys (frames 0 to 50), target 1 key (frames 0 to 0)\n"
              "  lights: 1\n"
              "    [0] kind 2, colour 1 0.5 0, param 3, 1 key (frames 4 to 4)\n"
              "  tracks: 2\n"
              "    [0] \"tri\": 2 keys (frames 0 to 60)\n"
              "    [1] \"bare\": 0 keys\n"
              "  warning: track \"bare\" has no keys\n"
              "  warning: the mesh has 2 lights, the animation 1\n");

    const ToolRun mesh = qztinfo(dir, "data/scene.qzt");
    EXPECT_EQ(mesh.status, 0);
    EXPECT_EQ(mesh.out,
              "data/scene.qzt: mesh, status 0\n"
              "  materials: 1\n"
              "    [0] colour 255 0 16, texture \"gfx\\W\xc3\xa9.tga\", 1 sub-material\n"
              "      [0.0] colour 0 0 0, texture \"a\"b\"\n"
              "  cameras: 1, lights: 2\n"
              "  objects: 2\n"
              "    [0] \"tri\": material 0, 3 vertices, 3 edges, 1 face, 2 texture vertices\n"
              "    [1] \"bare\": material -1, 0 vertices, 0 edges, 0 faces, 0 texture vertices\n");

    dir.write("junk.bin", "not a scene file");
    // Each file that is not a scene gets its own line on standard output, and together they set
    // the exit status to 1.
    const ToolRun mixed = qztinfo(dir, "junk.bin nothing.qzt");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, "junk.bin: neither a mesh nor an animation file\nnothing.qzt: cannot be opened\n");
}

TEST(QztInfo, UsageErrorsAndHelp) {
    TempDir dir;
    const ToolRun help = qztinfo(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: qztinfo FILE..."), std::string::npos);
    EXPECT_NE(help.out.find("\"viewMatrix\""), std::string::npos);
    // These cases show that --json takes one or two files, and that --frame needs a number, --json
    // and two files.
    for (const char* args : {"", "--json", "--json a b c", "--json a --frame", "--json a b --frame x",
                             "--json a --frame 3", "a --frame 3", "--bogus a"}) {
        const ToolRun r = qztinfo(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        // A usage error prints nothing on standard output, only a message starting "qztinfo: ".
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("qztinfo: "), std::string::npos) << args;
    }
}

}  // namespace
