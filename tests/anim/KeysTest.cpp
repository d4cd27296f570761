// Step-key lookup, camera evaluation and the transfer of an Animation's lists into a Scene.
#include "anim/Animation.h"
#include "scene/Keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Written with more digits than a float holds, so it rounds to the nearest float.
constexpr float pi = 3.14159265358979f;

// Only the frames matter to findKey, so every value is left at zero.
std::vector<VectorKey> keysAt(std::initializer_list<int16_t> frames) {
    std::vector<VectorKey> keys;
    for (int16_t f : frames) keys.push_back({f, {0, 0, 0}});
    return keys;
}

// The rule is to scan from key 1 and stop at the first key whose frame is later than the requested
// frame, returning the key before it; key 0 is the fallback. For {0, 10, 5, 20} at frame 7, key 1
// (10) already stops the scan, giving 0. At frame 12, keys 1 (10) and 2 (5) pass and key 3 (20)
// stops, giving 2. Key frames are int16 while the requested frame is int32, so 40000 compares
// without wrapping.
TEST(FindKey, WalksFromKeyOneAndStopsAtTheFirstLaterKey) {
    const struct {
        std::initializer_list<int16_t> frames;
        int32_t frame;
        int32_t key;
    } cases[] = {
        {{40}, -1000, 0}, {{40}, 40, 0}, {{40}, 99999, 0},              // one key holds throughout
        {{0, 10, 20}, -5, 0}, {{0, 10, 20}, 9, 0}, {{0, 10, 20}, 10, 1},  // equal frame takes the key
        {{0, 10, 20}, 19, 1}, {{0, 10, 20}, 20, 2}, {{0, 10, 20}, 500, 2},
        {{5, 10}, 0, 0},                                                 // key 0 also before its frame
        {{0, 10, 10, 20}, 10, 2},                                        // the later of equal frames
        {{0, 10, 5, 20}, 7, 0}, {{0, 10, 5, 20}, 12, 2},                 // out of order
        {{-300, -200}, -250, 0}, {{-300, -200}, -200, 1},               // frames are signed
        {{0, 32767}, 40000, 1}, {{0, -32768}, -40000, 0},
    };
    for (const auto& c : cases) {
        const std::vector<VectorKey> keys = keysAt(c.frames);
        EXPECT_EQ(findKey(keys.data(), static_cast<int32_t>(keys.size()), c.frame), c.key)
            << "frame " << c.frame << ", first key at " << keys[0].frame;
    }
    // The same rule for pose keys.
    ObjectKey poses[3] = {{0, {}}, {10, {}}, {20, {}}};
    EXPECT_EQ(findKey(poses, 3, 15), 1);
    // An empty list has no key to apply.
    EXPECT_EQ(findKey<ObjectKey>(nullptr, 0, 15), -1);
    // A negative count also yields -1, even with a valid pointer.
    EXPECT_EQ(findKey(poses, -3, 15), -1);
}

// The keys are static because the camera only stores pointers to them. Each call overwrites the
// same two keys, so a camera must be evaluated before the next call, as the loops below do.
Camera cameraLooking(Vector3 from, Vector3 to) {
    Camera c;
    static VectorKey position, target;  // the camera only borrows its lists
    position = {0, from};
    target = {0, to};
    c.positionKeys = &position;
    c.positionKeyCount = 1;
    c.targetKeys = &target;
    c.targetKeyCount = 1;
    return c;
}

// With d = to - from, yaw is atan2(d.x, d.y) and pitch is -asin(d.z / |d|). For the last case d =
// (-9, 11, -8), so |d| = sqrt(266). The target then lands at (0, |d|, 0), on camera space's +y
// forward axis.
TEST(EvaluateCamera, PutsTheTargetOnTheForwardAxis) {
    const struct {
        Vector3 from, to;
        float yaw, pitch;
    } cases[] = {
        {{0, 0, 0}, {0, 10, 0}, 0.0f, 0.0f},
        {{0, 0, 0}, {10, 0, 0}, pi / 2, 0.0f},
        {{0, 0, 0}, {-10, 0, 0}, -pi / 2, 0.0f},
        {{0, 0, 0}, {0, -10, 0}, pi, 0.0f},
        {{1, 2, 3}, {1, 2, 13}, 0.0f, -pi / 2},  // straight above
        {{1, 2, 3}, {1, 2, -7}, 0.0f, pi / 2},   // straight below
        {{0, 0, 0}, {0, 10, 10}, 0.0f, -pi / 4},
        {{5, -3, 2}, {-4, 8, -6}, std::atan2(-9.0f, 11.0f), -std::asin(-8.0f / std::sqrt(266.0f))},
    };
    for (const auto& c : cases) {
        Camera camera = cameraLooking(c.from, c.to);
        camera.evaluateCamera(0);
        EXPECT_EQ(camera.position.x, c.from.x);
        EXPECT_EQ(camera.position.z, c.from.z);
        // The view is T x Z(yaw) x X(pitch), built here from the expected angles.
        Matrix4 t, z, x;
        t.setTranslation(Vector3(-c.from.x, -c.from.y, -c.from.z));
        z.setRotationZ(c.yaw);
        x.setRotationX(c.pitch);
        const Matrix4 expected = t.multiply(z).multiply(x);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera.viewMatrix.m[i], expected.m[i], 1e-5f) << i;
        const Vector3 seen = transformPoint(c.to, camera.viewMatrix);
        const float len = c.to.minus(c.from).length();
        EXPECT_NEAR(seen.x, 0.0f, 1e-4f);
        EXPECT_NEAR(seen.y, len, 1e-4f);
        EXPECT_NEAR(seen.z, 0.0f, 1e-4f);
    }
    Camera level = cameraLooking({0, 0, 0}, {0, 10, 0});
    level.evaluateCamera(0);
    Matrix4 identity;
    identity.setIdentity();
    // Zero angles give the exact identity, not just one within tolerance.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(level.viewMatrix.m[i], identity.m[i]) << i;
}

TEST(EvaluateCamera, SearchesPositionAndTargetKeysIndependently) {
    VectorKey positions[2] = {{0, {0, 0, 0}}, {10, {0, -10, 0}}};
    VectorKey targets[3] = {{0, {0, 10, 0}}, {5, {10, 0, 0}}, {20, {0, 0, 0}}};
    Camera c;
    c.positionKeys = positions;
    c.positionKeyCount = 2;
    c.targetKeys = targets;
    c.targetKeyCount = 3;
    // Positions at frames 0 and 10 and targets at frames 0, 5 and 20 both select key 1 at frame
    // 12. The camera stands at (0, -10, 0) looking at (10, 0, 0), a distance of sqrt(200).
    c.evaluateCamera(12);  // position key 1, target key 1
    EXPECT_EQ(c.position.y, -10.0f);
    const Vector3 seen = transformPoint(Vector3(10, 0, 0), c.viewMatrix);
    EXPECT_NEAR(seen.y, std::sqrt(200.0f), 1e-4f);
}

TEST(EvaluateCamera, DegenerateCamerasGiveNoNaNAndReadNothingMissing) {
    // Target on the camera: pitch and yaw 0, the view only moves the camera to the origin.
    Camera c = cameraLooking({4, 5, 6}, {4, 5, 6});
    // A zero-length direction gives zero angles, so the view is exactly the translation by -(4, 5,
    // 6).
    c.evaluateCamera(3);
    Matrix4 expected;
    expected.setTranslation(Vector3(-4, -5, -6));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.viewMatrix.m[i], expected.m[i]) << i;

    // Straight below with a direction of (-0, -0, -5), which atan2 would turn into -pi.
    Camera below = cameraLooking({0, 0, 0}, {-0.0f, -0.0f, -5.0f});
    below.evaluateCamera(0);
    const Vector3 seen = transformPoint(Vector3(0, 0, -5), below.viewMatrix);
    EXPECT_NEAR(seen.y, 5.0f, 1e-5f);
    EXPECT_NEAR(seen.x, 0.0f, 1e-5f);

    // Without keys the camera is left as it was.
    Camera empty;
    // A camera with no keys must keep its earlier position and view untouched.
    empty.position = Vector3(1, 2, 3);
    empty.viewMatrix.setIdentity();
    empty.evaluateCamera(0);
    EXPECT_EQ(empty.position.x, 1.0f);
    EXPECT_EQ(empty.viewMatrix.m[0], 1.0f);
}

// A scene and an animation put together by hand, as the loaders leave them.
struct Pair {
    Scene scene;
    Animation animation;
    ObjectKey poses[2] = {{0, {}}, {5, {}}};
    VectorKey keys[1] = {{0, {1, 1, 1}}};
    float fov[1] = {0.5f};

    // Objects are named "a", "b" and so on. Only track 0 gets keys, copies of poses. Each
    // animation camera gets one position key and one fov value but no target keys, and each light
    // gets one key and marked kind, colour and param values.
    Pair(int objects, int cameras, int lights, int animCameras, int animLights) {
        scene.objects = new MeshObject[objects];
        scene.objectCount = objects;
        scene.cameras = new Camera[cameras];
        scene.cameraCount = cameras;
        // The trailing () zero-fills kind, colour and param, which Light leaves without default
        // values.
        scene.lights = new Light[lights]();
        scene.lightCount = lights;
        for (int i = 0; i < objects; ++i) {
            scene.objects[i].name = new char[2]{static_cast<char>('a' + i), 0};
        }
        // The tracks follow the objects' order, so track 0 belongs to object "a".
        animation.init(scene.objects, objects);
        animation.tracks[0].keys = new ObjectKey[2]{poses[0], poses[1]};
        animation.tracks[0].keyCount = 2;
        animation.cameras = new Camera[animCameras];
        animation.cameraCount = animCameras;
        for (int i = 0; i < animCameras; ++i) {
            animation.cameras[i].positionKeys = new VectorKey[1]{keys[0]};
            animation.cameras[i].positionKeyCount = 1;
            animation.cameras[i].fovList = new float[1]{fov[0]};
            animation.cameras[i].fovCount = 1;
        }
        animation.lights = new Light[animLights]();
        animation.lightCount = animLights;
        for (int i = 0; i < animLights; ++i) {
            animation.lights[i].keys = new VectorKey[1]{keys[0]};
            animation.lights[i].keyCount = 1;
            animation.lights[i].kind = 3;
            animation.lights[i].colour[1] = 0.5f;
            animation.lights[i].param = 9.0f;
        }
        animation.firstFrame = 10;
        animation.lastFrame = 900;
        animation.frameExtra = 2;
    }
};

// applyTo lends the very arrays, not copies: the scene's pointers equal the animation's. A second
// call gives the same result. Object "b" has no track keys and stays empty, and the camera's
// evaluated position is left alone.
TEST(ApplyTo, LendsTheVeryArraysAndTheFrameRange) {
    Pair p(2, 1, 1, 1, 1);
    p.scene.cameras[0].position = Vector3(7, 7, 7);
    p.animation.applyTo(p.scene);
    p.animation.applyTo(p.scene);  // a second transfer changes nothing

    EXPECT_EQ(p.scene.objects[0].keys, p.animation.tracks[0].keys);
    EXPECT_EQ(p.scene.objects[0].keyCount, 2);
    EXPECT_EQ(p.scene.objects[1].keys, nullptr);
    const Camera& c = p.scene.cameras[0];
    EXPECT_EQ(c.positionKeys, p.animation.cameras[0].positionKeys);
    EXPECT_EQ(c.fovList, p.animation.cameras[0].fovList);
    EXPECT_EQ(c.fovCount, 1);
    EXPECT_EQ(c.position.x, 7.0f);  // not touched
    const Light& l = p.scene.lights[0];
    EXPECT_EQ(l.keys, p.animation.lights[0].keys);
    EXPECT_EQ(l.kind, 3);
    EXPECT_EQ(l.colour[1], 0.5f);
    EXPECT_EQ(l.param, 9.0f);
    EXPECT_EQ(p.scene.firstFrame, 10);
    EXPECT_EQ(p.scene.lastFrame, 900);
    EXPECT_EQ(p.scene.frameExtra, 2);
}

// The scene has three cameras and two lights against the animation's one and zero. Records without
// a counterpart must come out with null lists and zero counts.
TEST(ApplyTo, SceneRecordsBeyondTheAnimationStayEmpty) {
    Pair p(1, 3, 2, 1, 0);
    // Stale lists from an earlier transfer must not survive.
    p.scene.cameras[2].positionKeys = p.keys;
    p.scene.cameras[2].positionKeyCount = 1;
    p.scene.lights[1].keys = p.keys;
    p.scene.lights[1].keyCount = 1;
    p.animation.applyTo(p.scene);
    // Camera 0 has a counterpart and receives its one position key.
    EXPECT_EQ(p.scene.cameras[0].positionKeyCount, 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(p.scene.cameras[i].positionKeys, nullptr);
        EXPECT_EQ(p.scene.cameras[i].positionKeyCount, 0);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.scene.lights[i].keys, nullptr);
        EXPECT_EQ(p.scene.lights[i].keyCount, 0);
    }
}

}  // namespace
