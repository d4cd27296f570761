// Scene records: the fixed default light, and ownership: a scene releases only what it owns,
// never the key lists it borrows from its animation.
#include "anim/Animation.h"
#include "scene/Scene.h"
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(Scene, StartsEmptyWithTheFixedDefaultLight) {
    Scene scene;
    EXPECT_EQ(scene.cameras, nullptr);
    EXPECT_EQ(scene.objects, nullptr);
    EXPECT_EQ(scene.materials, nullptr);
    EXPECT_EQ(scene.textureRegistry, nullptr);
    EXPECT_EQ(scene.objectCount + scene.cameraCount + scene.lightCount + scene.materialCount, 0);
    EXPECT_EQ(scene.firstFrame, 0);
    const Light& l = scene.defaultLight;
    EXPECT_EQ(l.position.x, -10.0f);
    EXPECT_EQ(l.position.y, 0.0f);
    EXPECT_EQ(l.position.z, -100.0f);
    EXPECT_EQ(l.target.x + l.target.y + l.target.z, 0.0f);
    EXPECT_EQ(l.colour[0], 255.0f);
    EXPECT_EQ(l.colour[1], 255.0f);
    EXPECT_EQ(l.colour[2], 255.0f);
    EXPECT_EQ(l.keys, nullptr);
    EXPECT_EQ(l.keyCount, 0);
    EXPECT_EQ(l.kind, 0);
    EXPECT_EQ(l.param, 0.0f);
}

// The animation goes first, as at process exit; the sanitizer build catches a scene that
// follows or frees the borrowed lists.
TEST(Scene, OutlivesTheAnimationWhoseListsItBorrowed) {
    qzt::MeshDesc mesh;
    mesh.cameraCount = 1;
    mesh.lightCount = 1;
    qzt::ObjectDesc& o = mesh.objects.emplace_back();
    o.name = "box";
    o.vertices = {{0, 0, 0}};
    qzt::AnimDesc anim;
    anim.cameras.emplace_back().positionKeys = {{0, {1, 2, 3}}};
    anim.cameras[0].fov = {0.5f};
    anim.lights.emplace_back().keys = {{0, {4, 5, 6}}};
    anim.tracks.push_back({1, "box", {{0, {}}}});

    TempDir dir;
    dir.write("m.qzt", qzt::meshBytes(mesh));
    dir.write("a.qzt", qzt::animBytes(anim));
    ScopedWorkingDirectory cwd(dir.path());

    auto* scene = new Scene;
    ASSERT_EQ(scene->loadMesh("m.qzt"), 0);
    auto* animation = new Animation;
    ASSERT_EQ(animation->init(scene->objects, scene->objectCount), 0);
    ASSERT_EQ(animation->load("a.qzt"), 0);
    animation->applyTo(*scene);
    ASSERT_NE(scene->objects[0].keys, nullptr);
    ASSERT_NE(scene->lights[0].keys, nullptr);
    delete animation;
    delete scene;
}

}  // namespace
