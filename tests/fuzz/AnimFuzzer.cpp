// Fuzzes the animation reader: any bytes as an animation file, loaded into an Animation whose
// tracks carry the seeds' object names, then lent to a scene and evaluated at a few frames as
// the renderers would. The sanitizers check every read, write and release.
#include "anim/Animation.h"
#include "scene/Scene.h"
#include "tests/fuzz/SceneFuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::string scratch;

// A scene whose objects carry the track names, with one camera and one light more than the
// animation has (the transfer must leave the extra ones empty).
void fillScene(Scene& scene, int32_t cameras, int32_t lights) {
    int count;
    const char* const* names = scenefuzz::trackNames(count);
    scene.objects = new MeshObject[count];
    scene.objectCount = count;
    for (int i = 0; i < count; ++i) {
        scene.objects[i].name = new char[std::strlen(names[i]) + 1];
        std::strcpy(scene.objects[i].name, names[i]);
    }
    scene.cameras = new Camera[cameras + 1]();
    scene.cameraCount = cameras + 1;
    scene.lights = new Light[lights + 1]();
    scene.lightCount = lights + 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scenefuzz::quietReaders();
    scratch = scenefuzz::scratchName("fuzz-anim");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scenefuzz::writeScratch(scratch, data, size);
    Scene scene;
    Animation animation;
    {
        Scene names;
        fillScene(names, 0, 0);
        animation.init(names.objects, names.objectCount);
    }
    const int32_t status = animation.load(scratch.c_str());
    if (status != 0 && status != 1 && status != 2) std::abort();
    if ((animation.cameraCount > 0 && !animation.cameras) || (animation.lightCount > 0 && !animation.lights))
        std::abort();

    fillScene(scene, animation.cameraCount, animation.lightCount);
    animation.applyTo(scene);
    const int32_t frames[] = {-40000, -1, 0, 1, 100, 32767, 40000};
    for (int32_t frame : frames) {
        for (int32_t c = 0; c < scene.cameraCount; ++c) {
            Camera& camera = scene.cameras[c];
            camera.evaluateCamera(frame);
            // A camera with finite keys never gets a NaN pitch or yaw from a degenerate line
            // of sight.
            if (camera.positionKeyCount > 0 && camera.targetKeyCount > 0) {
                const Vector3 p = camera.positionKeys[findKey(camera.positionKeys, camera.positionKeyCount, frame)].value;
                const Vector3 t = camera.targetKeys[findKey(camera.targetKeys, camera.targetKeyCount, frame)].value;
                const float values[] = {p.x, p.y, p.z, t.x, t.y, t.z};
                bool finite = true;
                for (float v : values) finite = finite && std::fabs(v) < 1e15f;
                if (finite)
                    for (float m : camera.viewMatrix.m)
                        if (std::isnan(m)) std::abort();
            }
        }
        for (int32_t o = 0; o < scene.objectCount; ++o) {
            const MeshObject& object = scene.objects[o];
            if (object.keyCount < 1) continue;
            const int32_t k = findKey(object.keys, object.keyCount, frame);
            if (k < 0 || k >= object.keyCount) std::abort();
        }
    }
    return 0;
}
