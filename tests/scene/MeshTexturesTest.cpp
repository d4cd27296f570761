// Material textures come through the registry: a name as stored is handed to getTexture, a
// picture that loads is shared, a missing one leaves the material untextured without failing
// the mesh, and an empty name never reaches the registry.
#include "gfx/TextureRegistry.h"
#include "scene/Scene.h"
#include "tests/support/GLContext.h"
#include "tests/support/TempDir.h"
#include "tools/writers/QztWriter.h"

#include <gtest/gtest.h>

namespace {

// An uncompressed 2 x 2, 24-bit TGA.
std::string tinyTga() {
    qzt::ByteWriter w;
    w.u8(0).u8(0).u8(2);                                  // no id, no palette, true colour
    for (int i = 0; i < 9; ++i) w.u8(0);                  // palette spec, origin
    w.i16(2).i16(2).u8(24).u8(0);                         // width, height, depth, descriptor
    for (int i = 0; i < 4; ++i) w.u8(10).u8(20).u8(30);   // BGR pixels
    return w.bytes();
}

TEST(MeshTextures, ResolvedThroughTheRegistry) {
    TestGLContext gl;
    ASSERT_TRUE(gl.ok());
    TempDir dir;
    dir.write("gfx/wood.tga", tinyTga());
    qzt::MeshDesc mesh;
    mesh.materials.resize(4);
    mesh.materials[0].texture = "c:\\art\\WOOD.TGA";  // only the part after the last backslash
    mesh.materials[1].texture = "missing.tga";
    mesh.materials[2].texture = "wood.tga";           // the same picture again
    mesh.materials[3].subMaterials.resize(1);         // no names at all
    dir.write("data/m.qzt", qzt::meshBytes(mesh));
    ScopedWorkingDirectory cwd(dir.path());

    TextureRegistry registry;
    registry.initPool(1 << 20);
    Scene scene;
    scene.textureRegistry = &registry;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int32_t status = scene.loadMesh("data\\m.qzt");
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(status, 0);
    ASSERT_NE(scene.materials[0].texture, nullptr);
    EXPECT_EQ(scene.materials[0].texture->width, 2);
    EXPECT_EQ(scene.materials[1].texture, nullptr);
    EXPECT_NE(out.find("missing.tga"), std::string::npos) << out;  // the registry said why
    EXPECT_EQ(scene.materials[2].texture, scene.materials[0].texture);
    EXPECT_EQ(scene.materials[3].texture, nullptr);
    EXPECT_EQ(scene.materials[3].subMaterials[0].texture, nullptr);
    EXPECT_EQ(out.find("'gfx\\'"), std::string::npos) << out;  // empty names never asked
    EXPECT_EQ(registry.slotCount, 1);  // one picture; the failed name took no slot
}

}  // namespace
