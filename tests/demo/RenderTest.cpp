// The scene renderers on real offscreen GL: where camera-space points land, which pose a frame
// picks, colours and texture coordinates per corner, the mapped object's normal replacement,
// the GL state each pass leaves, and passes whose input does not hold.
#include "scene/Keys.h"
#include "scene/Render.h"
#include "scene/Scene.h"
#include "tests/demo/DrawTestSupport.h"

#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr GLuint whiteTexture = 7;

Matrix4 translation(float x, float y, float z) { return Matrix4().setTranslation(Vector3(x, y, z)); }
Matrix4 identity() { return Matrix4().setIdentity(); }

void expectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class RenderTest : public ::testing::Test {
protected:
    TestGLContext gl{64, 64};
    Scene scene;
    // Key lists are borrowed by the scene, so the test owns them.
    std::vector<std::unique_ptr<ObjectKey[]>> poseKeys;
    std::vector<std::unique_ptr<VectorKey[]>> cameraKeys;

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        setShowState();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90.0, 1.0, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        uploadPicture(whiteTexture, 1, {{{255, 255, 255}}});
    }

    // The drawing finishes before its context goes away.
    void TearDown() override { glFinish(); }

    // One camera standing at `position` and looking at `target`. `view` is the transform those
    // keys stand for; it is stored too, so the expectations hold whatever evaluation gives.
    void addCamera(const Vector3& position, const Vector3& target, const Matrix4& view) {
        scene.cameras = new Camera[1];
        scene.cameraCount = 1;
        Camera& camera = scene.cameras[0];
        cameraKeys.emplace_back(new VectorKey[2]{{0, position}, {0, target}});
        camera.positionKeys = &cameraKeys.back()[0];
        camera.positionKeyCount = 1;
        camera.targetKeys = &cameraKeys.back()[1];
        camera.targetKeyCount = 1;
        camera.viewMatrix = view;
    }

    // A camera at the origin looking along +y: camera space equals world space.
    void addStraightCamera() { addCamera(Vector3(0, 0, 0), Vector3(0, 10, 0), identity()); }

    MeshObject* addObjects(int count) {
        scene.objects = new MeshObject[count];
        scene.objectCount = count;
        return scene.objects;
    }

    // Vertices with normal (0, 1, 0); faces in stored corner order with normal (0, 0, 1).
    static void setTriangles(MeshObject& object, const std::vector<Vector3>& positions,
                             const std::vector<std::array<int, 3>>& faces) {
        object.vertexCount = static_cast<int32_t>(positions.size());
        object.vertices = new Vertex[positions.size()];
        for (size_t i = 0; i < positions.size(); ++i) {
            object.vertices[i].position = positions[i];
            object.vertices[i].normal = Vector3(0, 1, 0);
        }
        object.faceCount = static_cast<int32_t>(faces.size());
        object.faces = new Face[faces.size()];
        for (size_t f = 0; f < faces.size(); ++f) {
            Face& face = object.faces[f];
            for (int j = 0; j < 3; ++j) {
                face.corners[j] = &object.vertices[faces[f][j]];
                face.edges[j] = nullptr;
                face.texCorners[j] = nullptr;
            }
            face.normal = Vector3(0, 0, 1);
            face.material = nullptr;
        }
    }

    // One texture vertex per vertex; each face corner takes its vertex's.
    static void setTexVertices(MeshObject& object, const std::vector<std::pair<float, float>>& uv) {
        object.texVertexCount = static_cast<int32_t>(uv.size());
        object.texVertices = new TexVertex[uv.size()];
        for (size_t i = 0; i < uv.size(); ++i) object.texVertices[i] = {uv[i].first, uv[i].second};
        for (int32_t f = 0; f < object.faceCount; ++f)
            for (int j = 0; j < 3; ++j)
                object.faces[f].texCorners[j] =
                    &object.texVertices[object.faces[f].corners[j] - object.vertices];
    }

    void setKeys(MeshObject& object, const std::vector<std::pair<int16_t, Matrix4>>& keys) {
        poseKeys.emplace_back(new ObjectKey[keys.size()]);
        for (size_t i = 0; i < keys.size(); ++i) poseKeys.back()[i] = {keys[i].first, keys[i].second};
        object.keys = poseKeys.back().get();
        object.keyCount = static_cast<int32_t>(keys.size());
    }
};

// A small triangle around camera-space (0.5, 4, 1), given as camera-space corners.
const Vector3 cornerA(0.1f, 4.0f, 0.7f), cornerB(0.9f, 4.0f, 0.7f), cornerC(0.5f, 4.0f, 1.5f);

TEST_F(RenderTest, CameraSpacePointsReachGLAsXZMinusYAfterPoseThenView) {
    // The camera looks along world +x, so the view turns world +x into camera +y; the pose
    // shifts the object by 2 along world x first. A model point m lands in camera space at
    // rotate(m + (2, 0, 0)): the triangle corners below land on cornerA, cornerB, cornerC.
    const Matrix4 view = Matrix4().setRotationZ(std::atan2(10.0f, 0.0f));
    addCamera(Vector3(0, 0, 0), Vector3(10, 0, 0), view);
    MeshObject& object = addObjects(1)[0];
    const auto model = [](const Vector3& c) { return Vector3(c.y - 2.0f, -c.x, c.z); };
    setKeys(object, {{0, translation(2, 0, 0)}});

    // Camera-space (0.5, 4, 1) is GL (0.5, 1, -4): pixel (36, 40) under the 90-degree
    // perspective. Any other hand-over (mirrored x, y up, or depth not -y) misses it.
    // On screen A, C, B runs clockwise, a front face; A, B, C is culled.
    const struct {
        std::array<int, 3> order;
        bool visible;
    } cases[] = {{{0, 2, 1}, true}, {{0, 1, 2}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visible ? "clockwise" : "counter-clockwise");
        delete[] object.vertices;
        delete[] object.faces;
        setTriangles(object, {model(cornerA), model(cornerB), model(cornerC)}, {c.order});
        glClear(GL_COLOR_BUFFER_BIT);
        drawScene(scene, 0, 0, whiteTexture, 1.0f);

        expectVector(object.vertices[2].viewPosition, cornerC);
        EXPECT_TRUE(nearColour(pixelAt(gl, 36, 40), c.visible ? Rgb{255, 255, 255} : Rgb{0, 0, 0}));
        EXPECT_TRUE(nearColour(pixelAt(gl, 27, 40), {0, 0, 0}));  // mirrored across x
        EXPECT_TRUE(nearColour(pixelAt(gl, 36, 23), {0, 0, 0}));  // mirrored across y
    }
}

TEST_F(RenderTest, DrawSceneLeavesTheLastCornersNormalTexCoordAndColour) {
    addStraightCamera();
    MeshObject& object = addObjects(1)[0];
    setTriangles(object, {{0, 5, 0}, {1, 5, 0}, {64, 10, -32}}, {{0, 1, 2}});
    setTexVertices(object, {{0, 0}, {0, 0}, {0, 0}});
    setKeys(object, {{0, identity()}});

    drawScene(scene, 0, 0, whiteTexture, 0.25f);

    // Camera-space normal (0, 1, 0) becomes GL (0, 0, -1); the texture coordinate of
    // (64, 10, -32) is (64 / 128 + 8, -32 / 128).
    GLfloat normal[3], texCoord[4], colour[4];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(normal[0], 0.0f);
    EXPECT_FLOAT_EQ(normal[1], 0.0f);
    EXPECT_FLOAT_EQ(normal[2], -1.0f);
    EXPECT_FLOAT_EQ(texCoord[0], 8.5f);
    EXPECT_FLOAT_EQ(texCoord[1], -0.25f);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 0.25f);
}

TEST_F(RenderTest, StepKeysPickOnePoseAndNeverBlend) {
    addStraightCamera();
    MeshObject& object = addObjects(1)[0];
    setTriangles(object, {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, {{0, 2, 1}});
    setKeys(object, {{0, translation(0, 0, 0)}, {10, translation(10, 0, 0)},
                     {20, translation(20, 0, 0)}});

    const struct {
        int32_t frame;
        float shift;
    } cases[] = {{-7, 0}, {0, 0}, {9, 0}, {10, 10}, {15, 10}, {19, 10}, {20, 20}, {500, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        drawScene(scene, c.frame, 0, whiteTexture, 1.0f);
        expectVector(object.vertices[1].viewPosition, Vector3(1 + c.shift, 5, 0));
    }
}

TEST_F(RenderTest, UntexturedFacesTakeMaterialColoursTexturedOnesWhiteAtTheAlpha) {
    addStraightCamera();
    scene.materials = new Material[1];
    scene.materialCount = 1;
    scene.materials[0].colour[0] = 200;
    scene.materials[0].colour[1] = 100;
    scene.materials[0].colour[2] = 50;

    // Three squares side by side at depth 4, each two clockwise faces: faces without a
    // material, then faces with it (object 0, untextured), then a textured object, which
    // must start each triangle white again after the material's colour.
    MeshObject* objects = addObjects(2);
    const auto square = [](float x0, float x1) {
        return std::vector<Vector3>{{x0, 4, -1}, {x1, 4, -1}, {x1, 4, 1}, {x0, 4, 1}};
    };
    std::vector<Vector3> left = square(-3.5f, -1.5f), middle = square(-1.0f, 1.0f);
    left.insert(left.end(), middle.begin(), middle.end());
    setTriangles(objects[0], left, {{0, 3, 2}, {0, 2, 1}, {4, 7, 6}, {4, 6, 5}});
    objects[0].faces[2].material = objects[0].faces[3].material = &scene.materials[0];
    setTriangles(objects[1], square(1.5f, 3.5f), {{0, 3, 2}, {0, 2, 1}});
    setTexVertices(objects[1], {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    objects[1].faces[0].material = objects[1].faces[1].material = &scene.materials[0];
    setKeys(objects[0], {{0, identity()}});
    setKeys(objects[1], {{0, identity()}});

    drawScene(scene, 0, 0, whiteTexture, 0.5f);

    // Additive blending weighted by alpha over black: each square shows alpha x its colour.
    EXPECT_TRUE(nearColour(pixelAt(gl, 12, 32), {128, 128, 128}));  // no material: white
    EXPECT_TRUE(nearColour(pixelAt(gl, 32, 32), {100, 50, 25}));    // material bytes / 255
    EXPECT_TRUE(nearColour(pixelAt(gl, 52, 32), {128, 128, 128}));  // texture vertices: white
}

TEST_F(RenderTest, MappedObjectNormalsBecomeTheMeanOfTheirFacesFromTheNextPassOn) {
    addStraightCamera();
    MeshObject* objects = addObjects(2);
    setTriangles(objects[0], {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, {{0, 2, 1}});
    setKeys(objects[0], {{0, identity()}});
    // Vertex 0 is in three faces, vertex 1 in three counting a degenerate face that names it
    // twice (counted once), vertex 4 in none.
    MeshObject& mapped = objects[1];
    setTriangles(mapped, {{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}, {3, 5, 3}},
                 {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 1, 2}});
    mapped.faces[0].normal = Vector3(1, 0, 0);
    mapped.faces[1].normal = Vector3(0, 1, 0);
    mapped.faces[2].normal = Vector3(0, 0, 1);
    mapped.faces[3].normal = Vector3(0, -1, 0);
    setTexVertices(mapped, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}, {0.9f, 1.0f}});
    setKeys(mapped, {{0, identity()}});

    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);  // a colour left over from an earlier pass
    drawMappedObject(scene, 0, 0.5f);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{1, 1, 1, 0.5f}));

    const float third = 1.0f / std::sqrt(3.0f), half = 1.0f / std::sqrt(2.0f);
    const Vector3 expected[5] = {{third, third, third}, {third, -third, third}, {1, 0, 0},
                                 {0, half, half},       {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        expectVector(mapped.vertices[i].normal, expected[i]);
        expectVector(mapped.vertices[i].viewNormal, Vector3(0, 1, 0));  // from the old normal
    }
    // Vertex 2 is in faces 0, 1 and 3: (1, 0, 0) + (0, 1, 0) + (0, -1, 0), normalised.

    drawMappedObject(scene, 0, 0.5f);
    for (int i = 0; i < 5; ++i) expectVector(mapped.vertices[i].viewNormal, expected[i]);

    // Own texture coordinates: the last corner sent is face 3's third, vertex 2.
    GLfloat texCoord[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    EXPECT_FLOAT_EQ(texCoord[0], 0.5f);
    EXPECT_FLOAT_EQ(texCoord[1], 0.6f);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 111);
}

TEST_F(RenderTest, MappedObjectPassCoversOnlyTheSecondObject) {
    addStraightCamera();
    MeshObject* objects = addObjects(3);
    for (int o = 0; o < 3; ++o) {
        setTriangles(objects[o], {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, {{0, 2, 1}});
        setKeys(objects[o], {{0, translation(0, 0, 0)}, {10, translation(0, 0, 7)}});
        objects[o].vertices[0].viewPosition = Vector3(-99, -99, -99);
    }

    drawMappedObject(scene, 0, 1.0f);
    drawMappedObject(scene, 10, 1.0f);
    expectVector(objects[0].vertices[0].viewPosition, Vector3(-99, -99, -99));
    expectVector(objects[1].vertices[0].viewPosition, Vector3(0, 5, 7));  // the second call's
    expectVector(objects[2].vertices[0].viewPosition, Vector3(-99, -99, -99));

    drawScene(scene, 0, 0, whiteTexture, 1.0f);
    for (int o = 0; o < 3; ++o) expectVector(objects[o].vertices[0].viewPosition, Vector3(0, 5, 0));
}

TEST_F(RenderTest, EachPassLeavesItsGLStateAndTheCallersModelview) {
    addStraightCamera();
    MeshObject* objects = addObjects(2);
    for (int o = 0; o < 2; ++o) {
        setTriangles(objects[o], {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}}, {{0, 2, 1}});
        setKeys(objects[o], {{0, identity()}});
    }
    const struct {
        const char* name;
        std::function<void()> pass;
        GLint texture;
    } passes[] = {
        {"drawScene", [&] { drawScene(scene, 0, 0, whiteTexture, 1.0f); }, whiteTexture},
        {"drawMappedObject", [&] { drawMappedObject(scene, 0, 1.0f); }, 111},
    };
    for (const auto& p : passes) {
        SCOPED_TRACE(p.name);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.25f, 0.0f, 0.0f);
        const auto modelview = currentMatrix(GL_MODELVIEW_MATRIX);
        const GLint depth = integerState(GL_MODELVIEW_STACK_DEPTH);
        glMatrixMode(GL_TEXTURE);  // the pass selects the modelview matrix itself

        p.pass();

        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), p.texture);
        EXPECT_EQ(integerState(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(integerState(GL_MODELVIEW_STACK_DEPTH), depth);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(RenderTest, PassesWhoseInputDoesNotHoldAreSkippedWithoutDrawing) {
    // A visible front-facing triangle in the middle of the frame for every object.
    addStraightCamera();
    MeshObject* objects = addObjects(2);
    for (int o = 0; o < 2; ++o) {
        setTriangles(objects[o], {cornerA, cornerB, cornerC}, {{0, 2, 1}});
        setKeys(objects[o], {{0, identity()}});
    }
    Camera& camera = scene.cameras[0];
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> pass;
        bool drawsSomething;
    } cases[] = {
        {"camera index -1", [] {}, [&] { drawScene(scene, 0, -1, whiteTexture, 1.0f); }, false},
        {"camera index past the end", [] {},
         [&] { drawScene(scene, 0, 1, whiteTexture, 1.0f); }, false},
        {"camera without target keys", [&] { camera.targetKeyCount = 0; },
         [&] { drawScene(scene, 0, 0, whiteTexture, 1.0f); }, false},
        {"camera without position keys", [&] { camera.positionKeys = nullptr; },
         [&] { drawMappedObject(scene, 0, 1.0f); }, false},
        {"first object without keys", [&] { objects[0].keyCount = 0; },
         [&] { drawScene(scene, 0, 0, whiteTexture, 1.0f); }, true},
        {"mapped object without keys", [&] { objects[1].keys = nullptr; },
         [&] { drawMappedObject(scene, 0, 1.0f); }, false},
        {"single object for the mapped pass", [&] { scene.objectCount = 1; },
         [&] { drawMappedObject(scene, 0, 1.0f); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Camera saved = camera;
        const int32_t keyCounts[2] = {objects[0].keyCount, objects[1].keyCount};
        ObjectKey* keys[2] = {objects[0].keys, objects[1].keys};
        c.spoil();
        glClear(GL_COLOR_BUFFER_BIT);
        const GLint depth = integerState(GL_MODELVIEW_STACK_DEPTH);

        c.pass();

        EXPECT_TRUE(nearColour(pixelAt(gl, 36, 40), c.drawsSomething ? Rgb{255, 255, 255} : Rgb{0, 0, 0}));
        EXPECT_EQ(integerState(GL_MODELVIEW_STACK_DEPTH), depth);
        camera = saved;
        scene.objectCount = 2;
        for (int o = 0; o < 2; ++o) {
            objects[o].keyCount = keyCounts[o];
            objects[o].keys = keys[o];
        }
    }
}

}  // namespace
