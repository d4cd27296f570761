// Fuzzes the mesh reader: any bytes as a mesh file, loaded into an empty scene without a
// texture registry, then handed to an Animation's init (which reads the object names) and
// destroyed. The sanitizers check every read, write and release.
#include "anim/Animation.h"
#include "scene/Scene.h"
#include "tests/fuzz/SceneFuzzSupport.h"

#include <cstdint>
#include <cstdlib>

namespace {
std::string scratch;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scenefuzz::quietReaders();
    scratch = scenefuzz::scratchName("fuzz-mesh");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scenefuzz::writeScratch(scratch, data, size);
    Scene scene;
    const int32_t status = scene.loadMesh(scratch.c_str());
    if (status < 0 || status > 2) std::abort();
    // Counts never claim more records than their arrays hold.
    if ((scene.objectCount > 0 && !scene.objects) || (scene.materialCount > 0 && !scene.materials) ||
        (scene.cameraCount > 0 && !scene.cameras) || (scene.lightCount > 0 && !scene.lights))
        std::abort();
    if (status == 0) {
        for (int32_t o = 0; o < scene.objectCount; ++o) {
            const MeshObject& obj = scene.objects[o];
            for (int32_t f = 0; f < obj.faceCount; ++f) {
                const Face& face = obj.faces[f];
                for (int k = 0; k < 3; ++k) {
                    // Touch what every reference points at, as the renderers do.
                    volatile float x = face.corners[k]->position.x;
                    (void)x;
                    if (face.texCorners[k]) {
                        volatile float u = face.texCorners[k]->u;
                        if (!(u >= 0.0f && u <= 1.0f) && u == u) std::abort();
                    }
                }
                if (face.material) {
                    volatile uint8_t c = face.material->colour[0];
                    (void)c;
                }
            }
        }
        Animation animation;
        animation.init(scene.objects, scene.objectCount);
        animation.applyTo(scene);
    }
    return 0;
}
