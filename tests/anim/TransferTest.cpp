// The transfer of an Animation's lists into a Scene.
#include "anim/Animation.h"

#include <gtest/gtest.h>

namespace {

// A scene and an animation put together by hand, as the loaders leave them.
struct Pair {
    Scene scene;
    Animation animation;
    // Two object keys, copied into a fresh array for track 0, so the first test can check that the
    // scene's object ends up with that very array and a count of 2.
    ObjectKey poses[2] = {{0, {}}, {5, {}}};
    // One vector key, copied into each animated camera's and light's own list; the second test
    // also uses the array itself as a stale list left in the scene.
    VectorKey keys[1] = {{0, {1, 1, 1}}};
    float fov[1] = {0.5f};

    // Scene and animation counts are separate so a test can give the scene more cameras or lights
    // than the animation carries, for example 3 scene cameras against 1 animated one.
    Pair(int objects, int cameras, int lights, int animCameras, int animLights) {
        scene.objects = new MeshObject[objects];
        scene.objectCount = objects;
        scene.cameras = new Camera[cameras];
        scene.cameraCount = cameras;
        // The trailing () value-initialises every Light, so its pointers start null and its
        // numbers zero.
        scene.lights = new Light[lights]();
        scene.lightCount = lights;
        for (int i = 0; i < objects; ++i) {
            // Each object gets a one-letter NUL-terminated name: 'a' for object 0, 'b' for object
            // 1.
            scene.objects[i].name = new char[2]{static_cast<char>('a' + i), 0};
        }
        // Only track 0 gets keys below, so the first test expects object 1's keys to stay null
        // after the transfer.
        animation.init(scene.objects, objects);
        animation.tracks[0].keys = new ObjectKey[2]{poses[0], poses[1]};
        animation.tracks[0].keyCount = 2;
        animation.cameras = new Camera[animCameras];
        animation.cameraCount = animCameras;
        for (int i = 0; i < animCameras; ++i) {
            // Each camera gets arrays of its own, so pointer equality in the tests shows that
            // applyTo hands over these arrays rather than copies.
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
            // Kind, colour and param are set to values other than zero so the tests can tell they
            // were carried into the scene.
            animation.lights[i].kind = 3;
            animation.lights[i].colour[1] = 0.5f;
            animation.lights[i].param = 9.0f;
        }
        // The three frame values differ from one another, so each one can be checked on its own.
        animation.firstFrame = 10;
        animation.lastFrame = 900;
        animation.frameExtra = 2;
    }
};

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
    // The position was set on the scene before the transfer, so a value of 7 shows applyTo leaves
    // the camera's own position alone.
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

TEST(ApplyTo, SceneRecordsBeyondTheAnimationStayEmpty) {
    // The scene has 3 cameras and 2 lights, but the animation has 1 camera and no lights, so
    // cameras 1 and 2 and both lights have nothing to receive.
    Pair p(1, 3, 2, 1, 0);
    // Stale lists from an earlier transfer must not survive.
    p.scene.cameras[2].positionKeys = p.keys;
    p.scene.cameras[2].positionKeyCount = 1;
    p.scene.lights[1].keys = p.keys;
    p.scene.lights[1].keyCount = 1;
    p.animation.applyTo(p.scene);
    EXPECT_EQ(p.scene.cameras[0].positionKeyCount, 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(p.scene.cameras[i].positionKeys, nullptr);
        EXPECT_EQ(p.scene.cameras[i].positionKeyCount, 0);
    }
    // With no animated lights, even light 0 must come out empty.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.scene.lights[i].keys, nullptr);
        EXPECT_EQ(p.scene.lights[i].keyCount, 0);
    }
}

}  // namespace
