// Loads the generated show data with the system's own readers and checks what the demo relies
// on: scene and animation contracts, the triangle budget of every segment, the mapped object,
// the material textures and their pool, the pictures, the dialog bitmap and the soundtrack.
#include "anim/Animation.h"
#include "scene/Keys.h"
#include "content/track/Song.h"
#include "content/track/Synth.h"
#include "gfx/Picture.h"
#include "gfx/TextureRegistry.h"
#include "scene/Scene.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kDataDir = VESPERINE_DATA_DIR;

// The four scenes loaded exactly as the demo start-up loads them: one registry with a 4 MiB
// pool, each mesh, its animation initialised from the mesh's objects, loaded and applied.
class ShowData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        state = new State;
        ScopedWorkingDirectory cwd(kDataDir);
        state->registry.initPool(4194304);
        const char* stems[] = {"amorp", "atunne", "cubes", "flow"};
        for (int i = 0; i < 4; ++i) {
            Scene& scene = state->scenes[i];
            scene.textureRegistry = &state->registry;
            std::string mesh = std::string("data\\") + stems[i] + ".qzt";
            std::string anim = std::string("data\\") + stems[i] + "a.qzt";
            state->meshStatus[i] = scene.loadMesh(mesh.c_str());
            state->animations[i].init(scene.objects, scene.objectCount);
            state->animStatus[i] = state->animations[i].load(anim.c_str());
            state->animations[i].applyTo(scene);
        }
    }
    static void TearDownTestSuite() {
        delete state;
        state = nullptr;
    }

    struct State {
        TestGLContext gl{16, 16};  // the registry uploads as it loads
        TextureRegistry registry;
        Scene scenes[4];
        Animation animations[4];
        int meshStatus[4] = {-1, -1, -1, -1};
        int animStatus[4] = {-1, -1, -1, -1};
    };
    static State* state;

    static Scene& amorp() { return state->scenes[0]; }
    static Scene& atunne() { return state->scenes[1]; }
    static Scene& cubes() { return state->scenes[2]; }
    static Scene& flow() { return state->scenes[3]; }
};

ShowData::State* ShowData::state = nullptr;

int triangles(const Scene& s) {
    int n = 0;
    for (int i = 0; i < s.objectCount; ++i) n += s.objects[i].faceCount;
    return n;
}

TEST_F(ShowData, EverySceneLoadsWithMatchingCamerasLightsAndKeys) {
    struct Expect {
        const char* stem;
        int cameras;
    };
    const Expect expect[] = {{"amorp", 1}, {"atunne", 2}, {"cubes", 1}, {"flow", 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expect[i].stem);
        const Scene& scene = state->scenes[i];
        const Animation& anim = state->animations[i];
        ASSERT_EQ(state->meshStatus[i], 0);
        ASSERT_EQ(state->animStatus[i], 0);
        EXPECT_EQ(scene.cameraCount, expect[i].cameras);
        EXPECT_EQ(anim.cameraCount, scene.cameraCount);
        EXPECT_EQ(anim.lightCount, scene.lightCount);
        EXPECT_GE(scene.lightCount, 1);
        // The header range holds the frames the cues reset the counters to; the keys reach
        // beyond it to where the counters go from there.
        EXPECT_LT(scene.firstFrame, scene.lastFrame);

        bool textured = false, coloured = false;
        for (int o = 0; o < scene.objectCount; ++o) {
            const MeshObject& obj = scene.objects[o];
            SCOPED_TRACE(obj.name);
            ASSERT_GE(obj.keyCount, 1) << "every drawn object needs a key";
            (obj.texVertexCount > 0 ? textured : coloured) = true;
            // Moving objects have a step key on every frame of their span, in order, and the
            // span covers the header range.
            if (obj.keyCount > 1) {
                for (int k = 0; k < obj.keyCount; ++k) ASSERT_EQ(obj.keys[k].frame, obj.keys[0].frame + k);
                EXPECT_LE(obj.keys[0].frame, scene.firstFrame);
                EXPECT_GE(obj.keys[obj.keyCount - 1].frame, scene.lastFrame);
            }
        }
        EXPECT_TRUE(textured) << "some objects carry the projected picture";
        EXPECT_TRUE(coloured) << "some objects are drawn in their material colours";

        for (int c = 0; c < scene.cameraCount; ++c) {
            const Camera& cam = scene.cameras[c];
            ASSERT_GE(cam.positionKeyCount, 1);
            ASSERT_GE(cam.targetKeyCount, 1);
            // Like objects, a camera track that moves has a key on every frame of its span.
            int firstKey = scene.firstFrame, lastKey = scene.lastFrame;
            for (const auto& [keys, count] : {std::make_pair(cam.positionKeys, cam.positionKeyCount),
                                              std::make_pair(cam.targetKeys, cam.targetKeyCount)}) {
                if (count > 1) {
                    for (int k = 0; k < count; ++k) ASSERT_EQ(keys[k].frame, keys[0].frame + k) << "camera " << c;
                    EXPECT_LE(keys[0].frame, scene.firstFrame) << "camera " << c;
                    EXPECT_GE(keys[count - 1].frame, scene.lastFrame) << "camera " << c;
                    firstKey = std::min(firstKey, int(keys[0].frame));
                    lastKey = std::max(lastKey, int(keys[count - 1].frame));
                }
            }
            // A camera never looks at its own position (its direction would be undefined).
            for (int f = firstKey; f <= lastKey; ++f) {
                Vector3 p = cam.positionKeys[findKey(cam.positionKeys, cam.positionKeyCount, f)].value;
                Vector3 t = cam.targetKeys[findKey(cam.targetKeys, cam.targetKeyCount, f)].value;
                ASSERT_GT(t.minus(p).length(), 1.0f) << "camera " << c << " frame " << f;
            }
        }
        for (int l = 0; l < scene.lightCount; ++l) EXPECT_GE(scene.lights[l].keyCount, 1);
    }
}

// The object whose vertex normals the mapped-object pass rebuilds: closed, smooth, UV-mapped.
TEST_F(ShowData, MappedObjectIsAClosedUvMappedShapeWithinItsBudget) {
    ASSERT_GE(amorp().objectCount, 2);
    const MeshObject& obj = amorp().objects[1];
    EXPECT_GT(obj.texVertexCount, 0);
    EXPECT_GT(obj.faceCount, 0);
    EXPECT_LE(obj.faceCount, 1200);

    // Closed: every edge between two vertices belongs to exactly two faces, once each way.
    std::map<std::pair<const Vertex*, const Vertex*>, int> directed;
    Vector3 centre(0, 0, 0);
    for (int v = 0; v < obj.vertexCount; ++v) centre.add(obj.vertices[v].position);
    centre.scale(1.0f / float(obj.vertexCount));
    for (int f = 0; f < obj.faceCount; ++f) {
        const Face& face = obj.faces[f];
        ASSERT_NE(face.texCorners[0], nullptr);
        for (int k = 0; k < 3; ++k) ++directed[{face.corners[k], face.corners[(k + 1) % 3]}];
        // Outward: the face normal points away from the middle of the shape.
        Vector3 mid = face.corners[0]->position;
        mid.add(face.corners[1]->position).add(face.corners[2]->position).scale(1.0f / 3);
        Vector3 out = mid.minus(centre);
        EXPECT_GT(out.x * face.normal.x + out.y * face.normal.y + out.z * face.normal.z, 0.0f) << "face " << f;
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1);
        auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << "open edge";
    }
}

// Triangles sent per frame, over every pass of each segment's body (drawScene sends every face
// of every object, drawMappedObject those of object 1, the tunnel 46 squares of two triangles).
TEST_F(ShowData, NoSegmentDrawsMoreThanTheTriangleBudget) {
    const int am = triangles(amorp()), at = triangles(atunne()), cu = triangles(cubes()), fl = triangles(flow());
    const int mapped = amorp().objects[1].faceCount, tunnel = 46 * 2;
    const struct {
        int segment;
        int count;
    } segments[] = {
        {1, 2 * am + cu},
        {2, mapped + am + at},
        {3, 2 * at + cu},
        {4, 2 * mapped + 2 * at},
        {5, 2 * fl},
        {6, at + am + cu + mapped},
        {7, 2 * mapped + fl + 2 * at},
        {8, fl + 2 * at + mapped},
        {9, fl + at + mapped + tunnel},
        {10, fl + 2 * at + mapped},
        {11, fl + 2 * at + cu},  // with the optional second view of the tunnel
    };
    for (const auto& s : segments) EXPECT_LE(s.count, 8000) << "segment " << s.segment;
}

TEST_F(ShowData, MaterialTexturesLoadIntoFewerThan101SlotsWithinThePool) {
    const TextureRegistry& reg = state->registry;
    EXPECT_GT(reg.slotCount, 0);
    EXPECT_LT(reg.slotCount, 101) << "picture numbers from 101 up would replace registry textures";
    EXPECT_EQ(reg.poolStatus, 0);
    long cost = 0;
    for (int i = 0; i < reg.slotCount; ++i) cost += long(reg.slots[i].width) * reg.slots[i].height * 4;
    EXPECT_LE(cost, 4194304L);
    // Every material texture was found: each textured material holds its own loaded slot.
    int texturedMaterials = 0;
    for (const Scene* scene : {&amorp(), &atunne(), &cubes(), &flow()})
        for (int m = 0; m < scene->materialCount; ++m) {
            const TextureSlot* slot = scene->materials[m].texture;
            if (!slot) continue;
            ++texturedMaterials;
            EXPECT_TRUE(slot->inUse);
        }
    EXPECT_EQ(texturedMaterials, reg.slotCount);

    // Only uncompressed 24-bit TGA files lie in gfx/.
    DIR* dir = opendir((kDataDir + "/gfx").c_str());
    ASSERT_NE(dir, nullptr);
    int files = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        ++files;
        FILE* f = std::fopen((kDataDir + "/gfx/" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        unsigned char header[18] = {};
        EXPECT_EQ(std::fread(header, 1, 18, f), 18u);
        std::fclose(f);
        EXPECT_EQ(header[2], 2) << name << ": uncompressed true colour";
        EXPECT_EQ(header[16], 24) << name;
    }
    closedir(dir);
    EXPECT_EQ(files, reg.slotCount);
}

struct PictureStats {
    int width = 0, height = 0;
    double mean = 0, darkest = 1, brightest = 0;
    double brightestChannel = 0;  // the highest of any pixel's three channels
};

PictureStats measure(const std::string& name) {
    PictureStats s;
    std::string path = kDataDir + "/data/" + name + ".jpg";
    std::unique_ptr<uint8_t[]> pixels(decodeJPEG(path.c_str(), s.width, s.height));
    if (!pixels) return s;
    double sum = 0;
    for (long i = 0; i < long(s.width) * s.height; ++i) {
        double level = (pixels[i * 3] + pixels[i * 3 + 1] + pixels[i * 3 + 2]) / (3 * 255.0);
        sum += level;
        s.darkest = std::min(s.darkest, level);
        s.brightest = std::max(s.brightest, level);
        const int channel = std::max({pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2]});
        s.brightestChannel = std::max(s.brightestChannel, channel / 255.0);
    }
    s.mean = sum / (double(s.width) * s.height);
    return s;
}

// Each picture is made for its role. Layers that are added every frame stay dark so the sum
// glows instead of burning out; masks keep the frame (white, or a colour that keeps one of its
// channels whole and tints the rest) with black shapes.
TEST(Pictures, EveryPictureHasAPowerOfTwoSizeAndSuitsItsRole) {
    enum Role { kDark, kSurface, kMask, kFlash, kGraphic };
    const struct {
        const char* name;
        Role role;
    } pictures[] = {
        {"vesperine", kGraphic}, {"vesperine2", kDark}, {"crap", kSurface},  {"pave", kSurface},
        {"eye", kDark},          {"q", kGraphic},       {"qmask", kMask},    {"k2", kGraphic},
        {"k2mask", kMask},       {"naot2", kGraphic},   {"whitey", kFlash},  {"icki4", kSurface},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        PictureStats s = measure(p.name);
        ASSERT_GT(s.width, 0) << "decodes";
        EXPECT_TRUE(s.width == 256 || s.width == 512);
        EXPECT_TRUE(s.height == 256 || s.height == 512);
        switch (p.role) {
        case kDark: EXPECT_LT(s.mean, 0.12); break;
        case kSurface: EXPECT_GT(s.mean, 0.08); EXPECT_LT(s.mean, 0.45); break;
        case kMask:
            EXPECT_GT(s.mean, 0.6);
            EXPECT_LT(s.darkest, 0.05);
            EXPECT_GT(s.brightestChannel, 0.95);
            break;
        case kFlash: EXPECT_GT(s.mean, 0.8); break;
        case kGraphic:
            EXPECT_LT(s.mean, 0.25);
            EXPECT_GT(s.brightest, 0.9) << "something bright to see";
            break;
        }
    }
}

TEST(Pictures, DialogBitmapIs256By256At24Bits) {
    FILE* f = std::fopen((kDataDir + "/res/dialog.bmp").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char h[54] = {};
    ASSERT_EQ(std::fread(h, 1, 54, f), 54u);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    auto u32 = [&](int at) { return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24; };
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(u32(18), 256u);
    EXPECT_EQ(u32(22), 256u);
    EXPECT_EQ(h[28], 24);
    EXPECT_EQ(u32(30), 0u) << "uncompressed";
    EXPECT_EQ(size, 54 + 256 * 256 * 3);
}

// The program icon: a Windows icon file with its three sizes, each a 32-bit image.
TEST(Pictures, IconHoldsThreeSizes) {
    FILE* f = std::fopen((kDataDir + "/res/vesperine.ico").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char h[6 + 3 * 16] = {};
    ASSERT_EQ(std::fread(h, 1, sizeof h, f), sizeof h);
    std::fclose(f);
    EXPECT_EQ(h[2], 1) << "icon, not cursor";
    ASSERT_EQ(h[4], 3);
    const int sizes[] = {48, 32, 16};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h[6 + 16 * i], sizes[i]);
        EXPECT_EQ(h[6 + 16 * i + 6], 32) << "bits per pixel";
    }
}

// ---- Soundtrack ------------------------------------------------------------------------------

struct Decoded {
    long rate = 0;
    int channels = 0;
    synth::Stereo audio;
    long fullScale = 0;  // samples at the very edge of the 16-bit range
};

Decoded decodeTrack() {
    Decoded d;
    mpg123_init();
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return d;
    mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(mh, (kDataDir + "/data/track.mp3").c_str()) != MPG123_OK) {
        mpg123_delete(mh);
        return d;
    }
    int encoding = 0;
    mpg123_getformat(mh, &d.rate, &d.channels, &encoding);
    std::vector<unsigned char> buffer(65536);
    size_t done = 0;
    while (true) {
        int r = mpg123_read(mh, buffer.data(), buffer.size(), &done);
        const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
        for (size_t i = 0; i + 1 < done / 2 && d.channels == 2; i += 2) {
            d.audio.left.push_back(float(s[i]) / 32768.0f);
            d.audio.right.push_back(float(s[i + 1]) / 32768.0f);
            d.fullScale += (s[i] >= 32767 || s[i] <= -32768) + (s[i + 1] >= 32767 || s[i + 1] <= -32768);
        }
        if (r != MPG123_OK) break;
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    return d;
}

class Soundtrack : public ::testing::Test {
protected:
    static void SetUpTestSuite() { track = new Decoded(decodeTrack()); }
    static void TearDownTestSuite() {
        delete track;
        track = nullptr;
    }
    static Decoded* track;

    // Loudness of bars [from, to) of the 105 BPM piece.
    static double barsLoudness(double from, double to) {
        const double bar = 4 * 60.0 / 105.0;
        size_t a = size_t(from * bar * track->rate), b = size_t(to * bar * track->rate);
        synth::Stereo part(b - a);
        std::copy(track->audio.left.begin() + long(a), track->audio.left.begin() + long(b), part.left.begin());
        std::copy(track->audio.right.begin() + long(a), track->audio.right.begin() + long(b), part.right.begin());
        return synth::integratedLoudness(part);
    }
};

Decoded* Soundtrack::track = nullptr;

TEST_F(Soundtrack, IsStereo44kAboutFourMinutesUnclippedAtTargetLoudness) {
    ASSERT_EQ(track->rate, 44100);
    ASSERT_EQ(track->channels, 2);
    double seconds = double(track->audio.frames()) / double(track->rate);
    EXPECT_GT(seconds, 226.0) << "the music outlasts the last cue at 225.4 s";
    EXPECT_LT(seconds, 260.0);
    EXPECT_EQ(track->fullScale, 0) << "no clipped samples";
    EXPECT_LT(synth::peak(track->audio), 0.99f);
    double lufs = synth::integratedLoudness(track->audio);
    EXPECT_NEAR(lufs, -14.0, 1.0);
}

// Every cue of the show falls on the bar where a section of the piece begins.
TEST(Arrangement, ASectionStartsOnTheBarNearestEveryCue) {
    const double cues[] = {18.5, 36.8, 55.08, 90.5, 96, 114.6, 151.3, 187.7, 206, 224.7};
    std::set<int> starts;
    for (const song::Section& s : song::sections()) starts.insert(s.firstBar);
    for (double t : cues) {
        int bar = int(std::lround(t / song::kBarSeconds));
        EXPECT_EQ(starts.count(bar), 1u) << "cue at " << t << " s, bar " << bar;
    }
    EXPECT_EQ(starts.size(), 11u) << "the ten cues and the start";
    EXPECT_GT(song::endBar() * song::kBarSeconds, 225.4) << "the outro runs past the last cue";
}

// The arrangement follows the show: quiet intro before the first cue (bar 8), a break between
// the cues at 90.5 s and 96 s (bars 40 to 42), and an outro that fades after the last cue.
TEST_F(Soundtrack, SectionsChangeWhereTheShowCuts) {
    double intro = barsLoudness(0, 8), rise = barsLoudness(8, 16), theme = barsLoudness(24, 40);
    double beforeBreak = barsLoudness(36, 40), pause = barsLoudness(40, 42), afterBreak = barsLoudness(42, 46);
    double ending = barsLoudness(102, 104);
    EXPECT_LT(intro, rise - 3);
    EXPECT_LT(intro, theme - 3);
    EXPECT_LT(pause, beforeBreak - 2);
    EXPECT_LT(pause, afterBreak - 2);
    EXPECT_LT(ending, theme - 3);
}

}  // namespace
