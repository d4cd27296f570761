// Demo start-up on data written by our own writers into a temporary working folder: what a
// full load leaves (scenes, animations lent, pictures in their numbers, the standing GL
// state), which failure stops it with which message, and what does not stop it.
#include "anim/Animation.h"
#include "base/Globals.h"
#include "app/headless/Headless.h"
#include "content/common/Image.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "gfx/TextureRegistry.h"
#include "scene/Scene.h"
#include "tests/demo/DrawTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include <cstdio>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const stems[4] = {"amorp", "atunne", "cubes", "flow"};
Scene* const scenes[4] = {&sceneAmorp, &sceneAtunne, &sceneCubes, &sceneFlow};
Animation* const animations[4] = {&animationAmorp, &animationAtunne, &animationCubes, &animationFlow};

// The pictures in upload order with their numbers.
const struct {
    const char* stem;
    GLuint number;
} pictures[12] = {{"vesperine", 101}, {"vesperine2", 102}, {"crap", 111}, {"pave", 112},
                  {"eye", 113},       {"q", 114},          {"qmask", 1144}, {"k2", 115},
                  {"k2mask", 1151},   {"naot2", 116},      {"whitey", 117}, {"icki4", 118}};

// Each picture is told apart by its width.
int pictureWidth(int index) { return 8 + index; }

// Puts the show's global objects back to freshly constructed ones, destroying them in the
// reverse order of construction as the end of the program would.
void renewDemoObjects() {
    for (int i = 3; i >= 0; --i) animations[i]->~Animation();
    textureRegistry.~TextureRegistry();
    for (int i = 3; i >= 0; --i) scenes[i]->~Scene();
    for (Scene* s : scenes) new (s) Scene();
    new (&textureRegistry) TextureRegistry();
    for (Animation* a : animations) new (a) Animation();
    showState.frameCounterC = 120;
}

GLint textureWidth(GLuint number) {
    glBindTexture(GL_TEXTURE_2D, number);
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

class StartDemoTest : public ::testing::Test {
protected:
    TempDir dir;
    TestGLContext gl{64, 64};
    std::unique_ptr<ScopedWorkingDirectory> workingDirectory;

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        headless::reset();
        resetShellGlobals();
        showState = ShowState();
        renewDemoObjects();
        launchSettings.width = 48;
        launchSettings.height = 40;
        for (int i = 0; i < 4; ++i) writeScene(i, 1);
        for (int i = 0; i < 12; ++i) {
            Image image(pictureWidth(i), 8);
            image.fill({0.2f, 0.6f, 0.4f});
            ASSERT_TRUE(writeJPEG(image, dir.file(std::string("data/") + pictures[i].stem + ".jpg"), 90));
        }
        workingDirectory.reset();
        workingDirectory = std::make_unique<ScopedWorkingDirectory>(dir.path());
    }

    void TearDown() override {
        glFinish();  // the drawing finishes before its context goes away
        renewDemoObjects();
        resetShellGlobals();
        showState = ShowState();
    }

    // Scene `index` with one triangle object and one camera and light; its mesh names
    // `materialCount` materials, material i textured with "<stem><i>.tga" (1 x 1 pixels).
    void writeScene(int index, int materialCount) {
        const std::string stem = stems[index];
        qzt::MeshDesc mesh;
        mesh.cameraCount = 1;
        mesh.lightCount = 1;
        for (int m = 0; m < materialCount; ++m) {
            qzt::MaterialDesc& material = mesh.materials.emplace_back();
            material.colour = {static_cast<uint8_t>(m), 50, 100};
            material.texture = stem + std::to_string(m) + ".tga";
            Image texel(1, 1);
            texel.fill({m / 255.0f, 0.5f, 0.5f});
            ASSERT_TRUE(writeTGA(texel, dir.file("gfx/" + material.texture)));
        }
        qzt::ObjectDesc& object = mesh.objects.emplace_back();
        object.name = stem + "body";
        object.materialIndex = 0;
        object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        object.edgeFlags = {0, 0, 0};
        qzt::FaceDesc& face = object.faces.emplace_back();
        face.corners = {0, 1, 2};
        face.edges = {0, 1, 2};
        ASSERT_TRUE(qzt::writeMeshFile(dir.file("data/" + stem + ".qzt"), mesh));

        qzt::AnimDesc anim;
        anim.firstFrame = static_cast<int16_t>(10 * (index + 1));
        anim.lastFrame = static_cast<int16_t>(500 + index);
        qzt::CameraDesc& camera = anim.cameras.emplace_back();
        camera.positionKeys.push_back({0, {0, -10, 0}});
        camera.targetKeys.push_back({0, {0, 0, 0}});
        qzt::LightDesc& light = anim.lights.emplace_back();
        light.keys.push_back({0, {1, 2, 3}});
        qzt::TrackDesc& track = anim.tracks.emplace_back();
        track.name = object.name;
        track.keys.push_back({});
        ASSERT_TRUE(qzt::writeAnimFile(dir.file("data/" + stem + "a.qzt"), anim));
    }

    void expectNoPictureUploaded() {
        for (const auto& p : pictures) EXPECT_FALSE(glIsTexture(p.number)) << p.number;
    }
};

TEST_F(StartDemoTest, LoadsEveryScenePictureAndTheStandingGLState) {
    ASSERT_EQ(startDemo(), 1);
    EXPECT_TRUE(headless::messageBoxes().empty());

    EXPECT_EQ(textureRegistry.poolSize, 4194304);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(stems[i]);
        const Scene& scene = *scenes[i];
        EXPECT_EQ(scene.textureRegistry, &textureRegistry);
        ASSERT_EQ(scene.objectCount, 1);
        ASSERT_EQ(animations[i]->trackCount, 1);
        EXPECT_EQ(scene.objects[0].keys, animations[i]->tracks[0].keys);  // lent, not copied
        EXPECT_EQ(scene.firstFrame, 10 * (i + 1));
        EXPECT_EQ(scene.lastFrame, 500 + i);
        ASSERT_NE(scene.materials[0].texture, nullptr);
    }
    EXPECT_EQ(showState.frameCounterC, 40);  // sceneFlow's first frame

    for (int i = 0; i < 12; ++i) EXPECT_EQ(textureWidth(pictures[i].number), pictureWidth(i)) << pictures[i].stem;

    // Lights: set but never switched on as lighting.
    const struct {
        GLenum light;
        GLfloat diffuse[4];
    } lights[] = {{GL_LIGHT0, {0.5f, 0.2f, 1.2f, 0.4f}},
                  {GL_LIGHT1, {1.0f, 0.2f, 0.7f, 0.3f}},
                  {GL_LIGHT2, {0.8f, 0.3f, 0.5f, 0.5f}}};
    for (const auto& l : lights) {
        SCOPED_TRACE(l.light - GL_LIGHT0);
        GLfloat v[4];
        glGetLightfv(l.light, GL_DIFFUSE, v);
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(v[c], l.diffuse[c]);
        glGetLightfv(l.light, GL_AMBIENT, v);
        EXPECT_EQ(std::vector<GLfloat>(v, v + 4), (std::vector<GLfloat>{0.2f, 0.2f, 1.2f, 0.0f}));
        glGetLightfv(l.light, GL_SPECULAR, v);
        EXPECT_EQ(std::vector<GLfloat>(v, v + 4), (std::vector<GLfloat>{1, 1, 1, 1}));
        glGetLightfv(l.light, GL_CONSTANT_ATTENUATION, v);
        EXPECT_FLOAT_EQ(v[0], 0.1f);
        glGetLightfv(l.light, GL_LINEAR_ATTENUATION, v);
        EXPECT_FLOAT_EQ(v[0], 0.05f);
        EXPECT_EQ(glIsEnabled(l.light), l.light == GL_LIGHT0);
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // Black exponential fog.
    GLfloat fog[4];
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(integerState(GL_FOG_MODE), GL_EXP);
    glGetFloatv(GL_FOG_COLOR, fog);
    EXPECT_EQ(fog[0] + fog[1] + fog[2] + fog[3], 0.0f);
    glGetFloatv(GL_FOG_DENSITY, fog);
    EXPECT_FLOAT_EQ(fog[0], 0.0005f);
    glGetFloatv(GL_FOG_START, fog);
    EXPECT_FLOAT_EQ(fog[0], 2000.0f);
    glGetFloatv(GL_FOG_END, fog);
    EXPECT_FLOAT_EQ(fog[0], 7000.0f);

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(integerState(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 48);
    EXPECT_EQ(viewport[3], 40);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0, 0, 0, 0.5f}));
}

struct LoadFailure {
    const char* file;     // removed, or spoiled, before start-up
    bool spoil;           // true: overwritten with bytes of no scene format instead of removed
    const char* message;  // the error box text
    int scenesLoaded;     // scenes, in loading order, whose mesh loaded before the failure
};

void PrintTo(const LoadFailure& c, std::ostream* out) { *out << c.file; }

class StartDemoFailureTest : public StartDemoTest,
                             public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(StartDemoFailureTest, FirstFailureShowsItsMessageAndLoadsNothingAfterIt) {
    const LoadFailure& c = GetParam();
    if (c.spoil)
        dir.write(c.file, "not a scene file");
    else
        ASSERT_EQ(std::remove((dir.path() + "/" + c.file).c_str()), 0);

    EXPECT_EQ(startDemo(), 0);

    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    EXPECT_EQ(headless::messageBoxes()[0].text, c.message);
    EXPECT_EQ(headless::messageBoxes()[0].caption, "Error");
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(stems[i]);
        EXPECT_EQ(scenes[i]->objectCount, i < c.scenesLoaded ? 1 : 0);
        // Key lists are lent only once every file has loaded.
        if (scenes[i]->objectCount > 0) {
            EXPECT_EQ(scenes[i]->objects[0].keys, nullptr);
        }
    }
    // A scene's material textures load with its mesh, before its animation is read.
    EXPECT_EQ(textureRegistry.slotCount, c.scenesLoaded);
    expectNoPictureUploaded();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(showState.frameCounterC, 120);
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, StartDemoFailureTest,
    ::testing::Values(LoadFailure{"data/amorp.qzt", false, "MESH error: couldn't load!\n", 0},
                      LoadFailure{"data/amorpa.qzt", false, "ANIM error: couldn't load!\n", 1},
                      LoadFailure{"data/atunne.qzt", true, "MESH error: couldn't load 2!\n", 1},
                      LoadFailure{"data/cubes.qzt", false, "MESH error: couldn't load 2!\n", 2},
                      LoadFailure{"data/cubesa.qzt", true, "ANIM error: couldn't load 2!\n", 3},
                      LoadFailure{"data/flowa.qzt", false, "ANIM error: couldn't load 2!\n", 4}),
    [](const ::testing::TestParamInfo<LoadFailure>& info) {
        std::string name = std::string(info.param.file).substr(5);  // after "data/"
        name[name.find('.')] = '_';
        return name;
    });

TEST_F(StartDemoTest, MissingPictureDoesNotStopStartUp) {
    ASSERT_EQ(std::remove((dir.path() + "/data/eye.jpg").c_str()), 0);
    EXPECT_EQ(startDemo(), 1);
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_EQ(textureWidth(113), 0);  // the missing picture's number holds an empty image
    EXPECT_EQ(textureWidth(114), pictureWidth(5));
    EXPECT_TRUE(glIsEnabled(GL_FOG));  // the rest of start-up ran
}

TEST_F(StartDemoTest, PictureReplacesTheRegistryTextureWithItsNumber) {
    // 102 material textures in the first scene: the registry numbers them 0 to 101, so the
    // last one shares number 101 with the picture vesperine, uploaded after every scene.
    writeScene(0, 102);
    ASSERT_EQ(startDemo(), 1);
    ASSERT_EQ(textureRegistry.slotCount, 105);
    const TextureSlot& slot = textureRegistry.slots[101];
    EXPECT_EQ(slot.textureNumber, 101);
    EXPECT_STREQ(slot.name, "gfx\\amorp101.tga");
    EXPECT_EQ(slot.width, 1);
    EXPECT_EQ(textureWidth(101), pictureWidth(0));   // the picture won the number
    EXPECT_EQ(textureWidth(100), 1);                  // its neighbour is still the material's
}

}  // namespace
