// Every segment drawn with the real renderers and overlays on small scenes loaded from files
// made by the writers: no GL error, the GL state as the frame found it, each layer visible,
// and the tunnel drawn with the depth test on and left with it off.
#include "demo/ShowState.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include "base/Globals.h"
#include "demo/Demo.h"
#include "demo/Timeline.h"
#include "demo/TimelineSegments.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int frameWidth = 64;
constexpr int frameHeight = 48;

// [SECTION] Fixture data

// A 6 x 6 square in the world's x-z plane, both windings, so either side faces a camera.
qzt::ObjectDesc square(const std::string& name, float half) {
    qzt::ObjectDesc object;
    object.name = name;
    object.materialIndex = 0;
    object.vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    object.texVertices = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    object.edgeFlags = {1, 1, 1};
    for (std::array<int16_t, 3> corners : {std::array<int16_t, 3>{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}}) {
        qzt::FaceDesc face;
        face.corners = corners;
        face.texCorners = corners;
        face.edges = {0, 1, 2};
        object.faces.push_back(face);
    }
    return object;
}

// Two objects (the second is the mapped one) seen by two cameras 10 and 14 units away.
void writeScene(const TempDir& dir, const std::string& stem) {
    qzt::MeshDesc mesh;
    mesh.materials.emplace_back().colour = {255, 255, 255};
    mesh.cameraCount = 2;
    mesh.objects.push_back(square("front", 3.0f));
    mesh.objects.push_back(square("mapped", 2.0f));
    ASSERT_TRUE(qzt::writeMeshFile(dir.file("data/" + stem + ".qzt"), mesh));

    qzt::AnimDesc anim;
    anim.firstFrame = 0;
    anim.lastFrame = 100;
    for (float distance : {10.0f, 14.0f}) {
        qzt::CameraDesc camera;
        camera.fov = {45.0f};
        camera.positionKeys = {{0, {0.0f, -distance, 0.5f}}};
        camera.targetKeys = {{0, {0.0f, 0.0f, 0.0f}}};
        anim.cameras.push_back(camera);
    }
    for (const char* name : {"front", "mapped"}) {
        qzt::TrackDesc track;
        track.name = name;
        track.keys.emplace_back();
        anim.tracks.push_back(track);
    }
    ASSERT_TRUE(qzt::writeAnimFile(dir.file("data/" + stem + "a.qzt"), anim));
}

// A flat picture with a lighter top-left quarter, so a mirrored or shifted copy differs.
void uploadPicture(GLuint number, int grey) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) bytes.push_back(static_cast<uint8_t>(grey + (x < 4 && y < 4 ? 25 : 0) + 5 * c));
    glBindTexture(GL_TEXTURE_2D, number);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
}

// Loads the four fixture scenes through the demo start-up once per test program, then puts
// dark pictures in place of the JPEGs, so that added layers stay below saturation.
class ShowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gl_ = std::make_unique<TestGLContext>(frameWidth, frameHeight);
        ASSERT_TRUE(gl_->ok());
        TempDir dir;
        for (const char* stem : {"amorp", "atunne", "cubes", "flow"}) writeScene(dir, stem);
        launchSettings.width = frameWidth;
        launchSettings.height = frameHeight;
        {
            ScopedWorkingDirectory cwd(dir.path());
            ASSERT_EQ(startDemo(), 1);
        }
        for (GLuint number : {101u, 102u, 111u, 112u, 113u, 114u, 115u, 116u, 117u, 118u}) uploadPicture(number, 20);
        for (GLuint number : {1144u, 1151u}) uploadPicture(number, 180);
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
    }
    void TearDown() override { gl_.reset(); }

    std::unique_ptr<TestGLContext> gl_;
};

ShowEnvironment* const show =
    static_cast<ShowEnvironment*>(::testing::AddGlobalTestEnvironment(new ShowEnvironment));

// Everything a frame reads and changes, so the same frame can be drawn twice.
struct Snapshot {
    int32_t state, a, b, c;
    float flash, pulseValue, pulseStepValue, fov, fovStep, spin, clock;
    uint32_t random;

    static Snapshot take() {
        return {showState.timelineState, showState.frameCounterA, showState.frameCounterB, showState.frameCounterC, showState.flashLevel, showState.pulse, showState.pulseStep,
                showState.fieldOfView, showState.fieldOfViewStep, showState.spinAngle, showState.effectClock, showState.randState};
    }
    void restore() const {
        showState.timelineState = state;
        showState.frameCounterA = a;
        showState.frameCounterB = b;
        showState.frameCounterC = c;
        showState.flashLevel = flash;
        showState.pulse = pulseValue;
        showState.pulseStep = pulseStepValue;
        showState.fieldOfView = fov;
        showState.fieldOfViewStep = fovStep;
        showState.spinAngle = spin;
        showState.effectClock = clock;
        showState.randState = random;
    }
};

GLint integer(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

std::array<float, 16> matrix(GLenum which) {
    std::array<float, 16> m;
    glGetFloatv(which, m.data());
    return m;
}

void setMainLoopProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(frameWidth) / frameHeight, 1.0, 3500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// [SECTION] Segments

enum Layer { sceneLayer, mappedLayer, maskedLayer, dimLayer, brightLayer, wobbleLayer };
const char* const layerNames[] = {"scene", "mapped object", "masked picture", "dim scroll",
                                  "bright scroll", "wobble layers"};

struct SegmentCase {
    const char* name;
    float t;
    int32_t state;
    std::vector<Layer> layers;
    int draws;                       // random values the frame takes, flashes included
    float fieldOfViewAfter = 45.0f;  // the projection the frame leaves
};

// From the sequence's start state 1 the two flash draws give 41 and 67, and segment 11's v
// (the fourth draw) is above 0.3, so its inset is the fixed one.
const SegmentCase segmentCases[] = {
    {"segment1", 5.0f, 1, {sceneLayer, maskedLayer, brightLayer, wobbleLayer}, 3},
    {"segment2", 25.0f, 2, {sceneLayer, mappedLayer, maskedLayer, brightLayer, wobbleLayer}, 3},
    {"segment3", 40.0f, 3, {sceneLayer, dimLayer, wobbleLayer}, 3},
    {"segment4", 60.0f, 4, {sceneLayer, mappedLayer, wobbleLayer}, 5},
    {"segment5", 90.7f, 4, {sceneLayer, brightLayer, wobbleLayer}, 3, 25.0f},  // cue 4's lens
    {"segment6", 100.0f, 6, {sceneLayer, mappedLayer, dimLayer, wobbleLayer}, 3},
    {"segment7", 120.0f, 7, {sceneLayer, mappedLayer, wobbleLayer}, 2},
    {"segment8", 180.0f, 8, {sceneLayer, mappedLayer, dimLayer, wobbleLayer}, 3},
    {"segment9", 190.0f, 9, {sceneLayer, mappedLayer, maskedLayer, wobbleLayer}, 6},
    {"segment10", 206.3f, 9, {sceneLayer, mappedLayer, maskedLayer, wobbleLayer}, 6},
    {"segment11", 225.0f, 9, {sceneLayer, maskedLayer, wobbleLayer}, 7},
};

class SegmentFrames : public ::testing::TestWithParam<SegmentCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(show->gl_ && show->gl_->ok());
        showState = ShowState();
        timelineDrawers = defaultTimelineDrawers;
        setMainLoopProjection();
        const SegmentCase& c = GetParam();
        showState.timelineState = c.state;
        showState.frameCounterA = showState.frameCounterB = showState.frameCounterC = 50;
        showState.pulse = 0.5f;
        showState.fieldOfView = 60.0f;
        showState.randState = 1;
        showState.demoTime = c.t;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { timelineDrawers = defaultTimelineDrawers; }

    std::vector<uint8_t> drawFrame() {
        drawTimelineFrame();
        return show->gl_->readPixels();
    }
};

TEST_P(SegmentFrames, DrawWithoutGLErrorsAndLeaveTheGLStateAsFound) {
    const GLint modelviewDepth = integer(GL_MODELVIEW_STACK_DEPTH);
    const GLint projectionDepth = integer(GL_PROJECTION_STACK_DEPTH);
    const GLint textureDepth = integer(GL_TEXTURE_STACK_DEPTH);
    const std::array<float, 16> modelview = matrix(GL_MODELVIEW_MATRIX);
    const std::array<float, 16> projection = matrix(GL_PROJECTION_MATRIX);

    EXPECT_EQ(drawTimelineFrame(), 1);

    // The real renderers and overlays take no random values beyond those the show draws.
    int draws = 0;
    for (uint32_t state = 1; state != showState.randState && draws < 100; ++draws)
        state = state * 214013u + 2531011u;
    EXPECT_EQ(draws, GetParam().draws);

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), projectionDepth);
    EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), textureDepth);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Segments 8 to 11 end on the 45-degree perspective, which is also where the others start;
    // cue 4 leaves the 25-degree one. The aspect ratio is the launch size's.
    const std::array<float, 16> after = matrix(GL_PROJECTION_MATRIX);
    const float fov = static_cast<float>(2.0 * std::atan(1.0 / after[5]) * 180.0 / M_PI);
    EXPECT_NEAR(fov, GetParam().fieldOfViewAfter, 1e-3f);
    EXPECT_NEAR(after[5] / after[0], static_cast<float>(frameWidth) / frameHeight, 1e-4f);
    EXPECT_NEAR(after[10], projection[10], 1e-6f);  // same near and far planes
}

// The frame saves the caller's modelview matrix, draws from the identity and puts the caller's
// matrix back, so whatever the caller had loaded changes neither the picture nor its own state.
TEST_P(SegmentFrames, DrawFromTheIdentityAndPutTheCallersModelviewBack) {
    const Snapshot start = Snapshot::take();
    const std::vector<uint8_t> fromIdentity = drawFrame();

    start.restore();
    setMainLoopProjection();
    glTranslatef(0.5f, -0.25f, -3.0f);
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    const std::array<float, 16> callers = matrix(GL_MODELVIEW_MATRIX);
    EXPECT_EQ(drawFrame(), fromIdentity);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), callers);
}

// A layer shows when the frame drawn without it differs from the whole frame.
TEST_P(SegmentFrames, EveryLayerOfTheSegmentShows) {
    const Snapshot start = Snapshot::take();
    const std::vector<uint8_t> whole = drawFrame();
    bool anyLit = false;
    for (uint8_t v : whole) anyLit = anyLit || v > 0;
    EXPECT_TRUE(anyLit);

    for (Layer layer : GetParam().layers) {
        start.restore();
        setMainLoopProjection();
        TimelineDrawers without = defaultTimelineDrawers;
        switch (layer) {
        case sceneLayer: without.scene = [](Scene&, int32_t, int32_t, uint32_t, float) {}; break;
        case mappedLayer: without.mappedObject = [](Scene&, int32_t, float) {}; break;
        case maskedLayer:
            without.maskedPicture = [](uint32_t, uint32_t, float, const Quad&, float, ScrollAxis) {};
            break;
        case dimLayer: without.scrolledPictureDim = [](uint32_t, float, const Quad&, float, ScrollAxis) {}; break;
        case brightLayer:
            without.scrolledPictureBright = [](uint32_t, float, const Quad&, float, ScrollAxis) {};
            break;
        case wobbleLayer: without.wobbleLayers = [](uint32_t, float) {}; break;
        }
        timelineDrawers = without;
        EXPECT_NE(drawFrame(), whole) << layerNames[layer] << " leaves no mark";
        timelineDrawers = defaultTimelineDrawers;
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, SegmentFrames, ::testing::ValuesIn(segmentCases),
                         [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

// [SECTION] The tunnel

class Tunnel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show->gl_ && show->gl_->ok());
        showState = ShowState();
        setMainLoopProjection();
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

TEST_F(Tunnel, DrawsItsRingsDepthTestedAndTurnsTheDepthTestOffAgain) {
    timeline::drawTunnel();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // The rings fill the middle of the frame...
    const std::vector<uint8_t> pixels = show->gl_->readPixels();
    int lit = 0;
    for (int y = frameHeight / 4; y < frameHeight * 3 / 4; ++y)
        for (int x = frameWidth / 4; x < frameWidth * 3 / 4; ++x)
            lit += pixels[(static_cast<size_t>(y) * frameWidth + x) * 4] > 0;
    EXPECT_GT(lit, frameWidth * frameHeight / 8);

    // ...and wrote depth, which only happens while the depth test is on.
    float depth = 1.0f;
    glReadPixels(frameWidth / 2, frameHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_LT(depth, 1.0f);

    // The modelview matrix keeps the last square's transform: the farthest ring at z = -23.
    EXPECT_NEAR(matrix(GL_MODELVIEW_MATRIX)[14], -23.0f, 1e-4f);
}

// The farthest ring's second square: moved to (c + sin a, cos(a + b), -23) and turned by
// 16 x -23 - spin degrees, with a = 0.01 x spin, b = -2.3 and c = -20 / 24.
TEST_F(Tunnel, LastSquareSitsAtItsRingsOffsetTurnedAgainstTheSpin) {
    for (float spin : {0.0f, 40.0f}) {
        SCOPED_TRACE(spin);
        showState.spinAngle = spin;
        timeline::drawTunnel();
        const double a = 0.01 * spin, b = -2.3, c = -20.0 / 24.0;
        const double turn = (16.0 * -23.0 - spin) * M_PI / 180.0;
        const std::array<float, 16> m = matrix(GL_MODELVIEW_MATRIX);
        EXPECT_NEAR(m[0], std::cos(turn), 1e-4);
        EXPECT_NEAR(m[1], std::sin(turn), 1e-4);
        EXPECT_NEAR(m[4], -std::sin(turn), 1e-4);
        EXPECT_NEAR(m[5], std::cos(turn), 1e-4);
        EXPECT_NEAR(m[12], c + std::sin(a), 1e-4);
        EXPECT_NEAR(m[13], std::cos(a + b), 1e-4);
        EXPECT_NEAR(m[14], -23.0, 1e-4);
    }
}

// Every square of the tunnel read back through GL feedback under an orthographic view that
// holds the whole tunnel, so no square is clipped and window coordinates map straight back to
// eye space. Culling stays on, so a square wound the wrong way would be missing.
TEST_F(Tunnel, EverySquareSitsWhereItsRingPutsItWithItsCornersAndTextureCoordinates) {
    const double half = 4.0, depth = 30.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);

    struct Vertex {
        double x, y, z, r, g, b, a, s, t;
    };
    // The square's corners and texture coordinates in drawing order.
    const double corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const double texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    for (float spin : {0.0f, 40.0f}) {
        SCOPED_TRACE(spin);
        showState.spinAngle = spin;
        std::vector<GLfloat> buffer(20000);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        timeline::drawTunnel();
        const GLint count = glRenderMode(GL_RENDER);
        ASSERT_GT(count, 0);

        // Position (3), colour (4) and texture coordinates (4) per vertex.
        std::vector<std::vector<Vertex>> polygons;
        for (GLint i = 0; i < count;) {
            ASSERT_EQ(static_cast<GLenum>(buffer[i++]), static_cast<GLenum>(GL_POLYGON_TOKEN));
            const int vertices = static_cast<int>(buffer[i++]);
            std::vector<Vertex>& polygon = polygons.emplace_back();
            for (int v = 0; v < vertices; ++v, i += 11) {
                const GLfloat* f = &buffer[i];
                polygon.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
            }
        }
        // The GL may hand a quad back as several polygons; every square gives the same number.
        ASSERT_FALSE(polygons.empty());
        ASSERT_EQ(polygons.size() % 46, 0u) << polygons.size();
        const size_t perSquare = polygons.size() / 46;

        std::vector<std::array<bool, 4>> seen(46, {false, false, false, false});
        for (size_t p = 0; p < polygons.size(); ++p) {
            const size_t square = p / perSquare;  // nearest ring first, its two squares in turn
            const bool firstOfRing = square % 2 == 0;
            const double z = -static_cast<double>(square / 2 + 1);
            const double a = 0.01 * spin, b = 0.1 * z, c = (z + 3.0) / 24.0;
            const double side = firstOfRing ? -1.0 : 1.0;
            const double x0 = c + side * std::sin(a), y0 = side * std::cos(a + b);
            const double turn = (16.0 * z - side * spin) * M_PI / 180.0;
            for (const Vertex& v : polygons[p]) {
                SCOPED_TRACE("square " + std::to_string(square));
                EXPECT_NEAR(v.r, 1.0, 1e-6);
                EXPECT_NEAR(v.g, 1.0, 1e-6);
                EXPECT_NEAR(v.b, 1.0, 1e-6);
                EXPECT_NEAR(v.a, 1.0, 1e-6);  // 1.3, clamped
                int k = 0;
                while (k < 4 && !(v.s == texCoords[k][0] && v.t == texCoords[k][1])) ++k;
                ASSERT_LT(k, 4) << "texture coordinates " << v.s << ", " << v.t;
                seen[square][k] = true;
                const double ex = x0 + std::cos(turn) * corners[k][0] - std::sin(turn) * corners[k][1];
                const double ey = y0 + std::sin(turn) * corners[k][0] + std::cos(turn) * corners[k][1];
                EXPECT_NEAR(v.x, viewport[0] + (ex + half) / (2 * half) * viewport[2], 2e-3) << "corner " << k;
                EXPECT_NEAR(v.y, viewport[1] + (ey + half) / (2 * half) * viewport[3], 2e-3) << "corner " << k;
                EXPECT_NEAR(v.z, 0.5 - z / (2 * depth), 1e-5) << "corner " << k;
            }
        }
        for (size_t square = 0; square < seen.size(); ++square)
            EXPECT_EQ(seen[square], (std::array<bool, 4>{true, true, true, true})) << "square " << square;
    }
}

TEST_F(Tunnel, SpinsWithTheSpinAngle) {
    timeline::drawTunnel();
    const std::vector<uint8_t> still = show->gl_->readPixels();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    showState.spinAngle = 40.0f;
    timeline::drawTunnel();
    EXPECT_NE(show->gl_->readPixels(), still);
}

}  // namespace
