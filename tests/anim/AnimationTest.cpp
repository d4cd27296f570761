// The animation reader on files made by the writers: tracks matched by name, the camera and
// light tables, the status codes with their lines, and input outside the format.
#include "anim/Animation.h"
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Scene objects named as given; only their names matter to an Animation.
struct Objects {
    // Each name is copied into its own new[] buffer held by a MeshObject, whose destructor
    // releases it, so the array owns every name it was given and count ends equal to names.size().
    explicit Objects(std::initializer_list<const char*> names) : list(new MeshObject[names.size()]), count(0) {
        for (const char* n : names) {
            list[count].name = new char[std::strlen(n) + 1];
            std::strcpy(list[count].name, n);
            ++count;
        }
    }
    // delete[] runs every MeshObject destructor, which frees the copied names as well as any
    // geometry a test attached.
    ~Objects() { delete[] list; }
    MeshObject* list;
    int32_t count;
};

// The status and both captured streams travel together, so a test can check the returned code and
// the exact lines printed beside it.
struct LoadResult {
    int32_t status;
    std::string out;
    std::string err;
};

// The file is written under data/ in a fresh temporary directory and the working directory is
// switched there, so the relative path given to load names exactly these bytes. Capture starts
// just before the call and is read just after it, so the strings hold only what load printed. cwd
// is declared after dir, so it is destroyed first.
LoadResult loadBytes(Animation& a, const std::string& bytes) {
    TempDir dir;
    dir.write("data/anim.qzt", bytes);
    ScopedWorkingDirectory cwd(dir.path());
    CaptureStdout();
    CaptureStderr();
    const int32_t status = a.load("data\\anim.qzt");
    LoadResult r{status, GetCapturedStdout(), GetCapturedStderr()};
    return r;
}

// The values reach the edges of the format: a negative reserved word and first frame, a target key
// at frame -3, a negative light kind, a camera whose three lists are empty, and tracks written
// wheel before body, the opposite of the object order the first test uses.
qzt::AnimDesc sampleAnim() {
    qzt::AnimDesc anim;
    anim.reserved = -1234;
    anim.firstFrame = -5;
    anim.lastFrame = 480;
    anim.frameExtra = 30;
    qzt::CameraDesc& c = anim.cameras.emplace_back();
    c.fov = {0.75f, 0.5f};
    c.positionKeys = {{0, {1, 2, 3}}, {100, {4, 5, 6}}};
    c.targetKeys = {{-3, {0, 10, 0}}};
    anim.cameras.emplace_back();  // a camera with three empty lists
    qzt::LightDesc& l = anim.lights.emplace_back();
    l.kind = -7;
    l.colour = {0.25f, 0.5f, 1.0f};
    l.param = 42.0f;
    l.keys = {{12, {9, 8, 7}}};
    // The first wheel key carries twelve floats; the test below reads the last three back as the
    // translation (10, 20, 30). The second key has no values at all.
    anim.tracks.push_back({1, "wheel", {{0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}}, {50, {}}}});
    anim.tracks.push_back({-1, "body", {{7, {}}}});  // any marker but 0 opens a block
    return anim;
}

TEST(Animation, LoadsTablesAndTracksByName) {
    Objects objects{"body", "wheel", "spare"};
    Animation a;
    ASSERT_EQ(a.init(objects.list, objects.count), 0);
    ASSERT_EQ(a.trackCount, 3);
    EXPECT_STREQ(a.tracks[1].name, "wheel");
    // The track keeps its own copy of the name, so it stays valid after the scene's objects are
    // freed.
    EXPECT_NE(a.tracks[1].name, objects.list[1].name);  // a copy

    const LoadResult r = loadBytes(a, qzt::animBytes(sampleAnim()));
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful load prints nothing on either stream.
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(a.firstFrame, -5);
    EXPECT_EQ(a.lastFrame, 480);
    EXPECT_EQ(a.frameExtra, 30);

    ASSERT_EQ(a.cameraCount, 2);
    const Camera& c = a.cameras[0];
    ASSERT_EQ(c.fovCount, 2);
    EXPECT_EQ(c.fovList[1], 0.5f);
    ASSERT_EQ(c.positionKeyCount, 2);
    EXPECT_EQ(c.positionKeys[1].frame, 100);
    EXPECT_EQ(c.positionKeys[1].value.z, 6.0f);
    ASSERT_EQ(c.targetKeyCount, 1);
    EXPECT_EQ(c.targetKeys[0].frame, -3);
    EXPECT_EQ(a.cameras[1].fovCount + a.cameras[1].positionKeyCount + a.cameras[1].targetKeyCount, 0);

    ASSERT_EQ(a.lightCount, 1);
    EXPECT_EQ(a.lights[0].kind, -7);
    EXPECT_EQ(a.lights[0].colour[2], 1.0f);
    EXPECT_EQ(a.lights[0].param, 42.0f);
    ASSERT_EQ(a.lights[0].keyCount, 1);
    EXPECT_EQ(a.lights[0].keys[0].value.x, 9.0f);

    // Tracks follow the scene's object order, whatever the order of the blocks.
    ASSERT_EQ(a.tracks[0].keyCount, 1);
    EXPECT_EQ(a.tracks[0].keys[0].frame, 7);
    ASSERT_EQ(a.tracks[1].keyCount, 2);
    // Moving the origin through the first pose isolates the translation part. m[15] must also come
    // out as 1 even though the file gives only twelve values.
    const Vector3 moved = transformPoint(Vector3(0, 0, 0), a.tracks[1].keys[0].pose);
    EXPECT_EQ(moved.x, 10.0f);
    EXPECT_EQ(moved.y, 20.0f);
    EXPECT_EQ(moved.z, 30.0f);
    EXPECT_EQ(a.tracks[1].keys[0].pose.m[15], 1.0f);
    EXPECT_EQ(a.tracks[2].keys, nullptr);  // no block names it
    EXPECT_EQ(a.tracks[2].keyCount, 0);
}

// Blocks naming the same object replace its keys instead of appending. Track a ends empty because
// its last block holds no keys. Track b keeps the single key of its fourth block.
TEST(Animation, LaterBlockReplacesKeysAndEmptyBlockSaysSo) {
    Objects objects{"a", "b"};
    qzt::AnimDesc anim;
    anim.tracks.push_back({1, "a", {{1, {}}, {2, {}}}});
    anim.tracks.push_back({1, "a", {{3, {}}}});
    anim.tracks.push_back({1, "b", {}});
    anim.tracks.push_back({1, "b", {{4, {}}}});
    anim.tracks.push_back({1, "a", {}});  // empties a again
    // The last block's count, just before the end marker, stored as -3: a count below 1 is a
    // block without keys, not a corrupt file.
    std::string bytes = qzt::animBytes(anim);
    // The int16 is little-endian, so the bytes fd ff give 0xfffd, which is -3.
    bytes[bytes.size() - 4] = static_cast<char>(0xfd);
    bytes[bytes.size() - 3] = static_cast<char>(0xff);
    Animation a;
    a.init(objects.list, objects.count);
    const LoadResult r = loadBytes(a, bytes);
    ASSERT_EQ(r.status, 0) << r.err;
    // One line comes from b's empty block and one from a's final block with count -3, in file
    // order.
    EXPECT_EQ(r.out, "no animakeys!\nno animakeys!\n");
    EXPECT_EQ(a.tracks[0].keyCount, 0);
    EXPECT_EQ(a.tracks[0].keys, nullptr);
    ASSERT_EQ(a.tracks[1].keyCount, 1);
    EXPECT_EQ(a.tracks[1].keys[0].frame, 4);
}

// A file holding only the header and an end marker is a valid load that adds nothing.
TEST(Animation, EmptyFileLoadsAndLeavesTracksWithoutKeys) {
    Objects objects{"a"};
    Animation a;
    a.init(objects.list, objects.count);
    const LoadResult r = loadBytes(a, qzt::animBytes(qzt::AnimDesc()));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(a.cameraCount + a.lightCount + a.tracks[0].keyCount, 0);
}

// The prefix before the first ": " is the message part of a perror-style line. Without ": " the
// find gives npos and the whole string comes back.
std::string firstWords(const std::string& err) { return err.substr(0, err.find(": ")); }

// The two refusals differ. A never-initialised Animation returns 4, while one initialised with no
// objects is flagged as initialised but still returns 1. Both print the same message.
TEST(Animation, RefusesToLoadWithoutTracks) {
    Animation never;
    LoadResult r = loadBytes(never, qzt::animBytes(qzt::AnimDesc()));
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(firstWords(r.err), "animation not initialized");

    Animation none;
    ASSERT_EQ(none.init(nullptr, 0), 0);
    EXPECT_TRUE(none.initialised);
    r = loadBytes(none, qzt::animBytes(qzt::AnimDesc()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(firstWords(r.err), "animation not initialized");
}

// The four cases alter byte 11, replace the first eleven bytes with other text, or keep only those
// eleven bytes. Each must be refused before any table is allocated, which the null cameras check.
TEST(Animation, RejectsWhatIsNotAnAnimationFile) {
    const std::string good = qzt::animBytes(sampleAnim());
    const std::string cases[] = {
        std::string(good).replace(11, 1, "!"),
        std::string(good).replace(0, 11, "_Vorlinanim"),
        std::string(good).replace(0, 11, "_vorlinmesh"),
        good.substr(0, 11),
    };
    // A fresh Animation and object list per case keeps one case's partial state from reaching the
    // next.
    for (const std::string& bytes : cases) {
        Objects objects{"body", "wheel"};
        Animation a;
        a.init(objects.list, objects.count);
        const LoadResult r = loadBytes(a, bytes);
        EXPECT_EQ(r.status, 1) << bytes;
        EXPECT_EQ(firstWords(r.err), "This is not a valid anim file");
        EXPECT_EQ(a.cameras, nullptr);
    }
    Objects objects{"x"};
    Animation a;
    a.init(objects.list, objects.count);
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.path());
    CaptureStderr();
    EXPECT_EQ(a.load("data\\none.qzt"), 1);
    EXPECT_EQ(firstWords(GetCapturedStderr()), "Unable to open file");
}

// Writes value little-endian at offset at, low byte first: -1 becomes ff ff and -2 becomes fe ff.
std::string withInt16(std::string bytes, size_t at, int16_t value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
    return bytes;
}

// Name matching is exact: case, trailing blanks and extra length all fail. Every negative count is
// rejected as corruption rather than read as an empty list. Dropping the two-byte end marker
// reports an early end instead.
TEST(Animation, InputOutsideTheFormatStopsWithStatus2) {
    qzt::AnimDesc oneCamera;
    oneCamera.cameras.emplace_back();
    const std::string camera = qzt::animBytes(oneCamera);  // fov count at 24, keys at 26, 28
    qzt::AnimDesc oneLight;
    oneLight.lights.emplace_back();
    const std::string light = qzt::animBytes(oneLight);  // key count at 42

    // One track block with a single key, so only the name decides whether the load matches an
    // object.
    auto block = [](const std::string& name) {
        qzt::AnimDesc anim;
        anim.tracks.push_back({1, name, {{0, {}}}});
        return qzt::animBytes(anim);
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"unknown object", block("tail"), "Corrupted file"},
        {"name differing in case", block("Body"), "Corrupted file"},
        {"name with a trailing blank", block("body "), "Corrupted file"},
        {"name over 255 bytes", block(std::string(256, 'b')), "Corrupted file"},
        {"negative camera count", withInt16(camera, 20, -1), "Corrupted file"},
        {"negative light count", withInt16(light, 22, -2), "Corrupted file"},
        {"negative fov count", withInt16(camera, 24, -1), "Corrupted file"},
        {"negative position key count", withInt16(camera, 26, -1), "Corrupted file"},
        {"negative target key count", withInt16(camera, 28, -1), "Corrupted file"},
        {"negative light key count", withInt16(light, 42, -1), "Corrupted file"},
        {"no end marker", camera.substr(0, camera.size() - 2), "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        // A 255-byte object name is present, so a reader that cut the 256-byte name to 255 would
        // find a match. That case must still fail. The temporary string outlives the constructor
        // that copies it.
        Objects objects{"body", std::string(255, 'b').c_str()};
        Animation a;
        a.init(objects.list, objects.count);
        const LoadResult r = loadBytes(a, c.bytes);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(firstWords(r.err), c.line) << c.what;
    }
    // A name of 255 bytes is within the format.
    Objects objects{std::string(255, 'b').c_str()};
    Animation a;
    a.init(objects.list, objects.count);
    EXPECT_EQ(loadBytes(a, block(std::string(255, 'b'))).status, 0);
    EXPECT_EQ(a.tracks[0].keyCount, 1);
}

// Every cut of a real file: status 2 with its line, and the part-read Animation is released
// cleanly (the sanitizer build checks the memory).
TEST(Animation, FileCutShortAnywhereStopsCleanly) {
    // Every prefix from 0 to size - 1 is tried. Below 12 bytes the header cannot be checked and
    // the status is 1, so size 11 gives 1; from 12 bytes on every cut gives 2.
    const std::string bytes = qzt::animBytes(sampleAnim());
    for (size_t size = 0; size < bytes.size(); ++size) {
        Objects objects{"body", "wheel"};
        Animation a;
        a.init(objects.list, objects.count);
        const LoadResult r = loadBytes(a, bytes.substr(0, size));
        EXPECT_EQ(r.status, size < 12 ? 1 : 2) << size;
        if (size >= 12) {
            EXPECT_EQ(firstWords(r.err), "Unexpected end of file") << size;
        }
    }
}

// compareNames returns -1 for different lengths, otherwise the number of differing positions:
// "abc" against "ABC" gives 3. findTrack returns the first of two equal names (index 1) and
// matches neither case variants nor longer names.
TEST(Animation, CompareNamesCountsDifferingPositions) {
    const struct {
        const char* a;
        const char* b;
        int32_t result;
    } cases[] = {
        {"abc", "abd", 1}, {"abc", "abcd", -1}, {"abc", "abc", 0}, {"abc", "ABC", 3}, {"", "", 0}, {"a", "", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Animation::compareNames(c.a, c.b), c.result) << c.a << " " << c.b;

    Objects objects{"x", "y", "y"};
    Animation a;
    a.init(objects.list, objects.count);
    EXPECT_EQ(a.findTrack("y"), 1);
    EXPECT_EQ(a.findTrack("Y"), -1);
    EXPECT_EQ(a.findTrack("yy"), -1);
}

// Objects with null names get tracks named "". A second init replaces the whole track table with
// the new objects' tracks.
TEST(Animation, InitCopesWithNamelessObjectsAndRepeatedCalls) {
    MeshObject* nameless = new MeshObject[2];  // as left by a load that stopped early
    Animation a;
    ASSERT_EQ(a.init(nameless, 2), 0);
    EXPECT_STREQ(a.tracks[0].name, "");
    Objects objects{"p"};
    ASSERT_EQ(a.init(objects.list, objects.count), 0);  // the first table is released
    EXPECT_EQ(a.trackCount, 1);
    delete[] nameless;

    Animation negative;
    CaptureStderr();
    // A negative count fails with status 2 and the "nomem @ anim init" line, and leaves the
    // Animation uninitialised.
    EXPECT_EQ(negative.init(nullptr, -1), 2);
    EXPECT_EQ(firstWords(GetCapturedStderr()), "nomem @ anim init");
    EXPECT_FALSE(negative.initialised);
}

}  // namespace
