// The transfer that lends an Animation's lists to its Scene.
#include "anim/Animation.h"

// Lends the lists by index, not by name: scene object i takes track i, and camera i and light i
// take the Animation's camera i and light i. Only pointers are copied, so the Animation stays the
// owner, and load or release frees what the Scene then points at; applyTo must run again after
// each load. A scene with three cameras and an animation with two gives camera 2 null lists and
// zero counts. Lights also take kind, colour and param; a light past the table keeps its own.
void Animation::applyTo(Scene& scene) const {
    for (int32_t i = 0; i < scene.objectCount; ++i) {
        MeshObject& object = scene.objects[i];
        const bool has = i < trackCount;
        object.keys = has ? tracks[i].keys : nullptr;
        object.keyCount = has ? tracks[i].keyCount : 0;
    }
    for (int32_t i = 0; i < scene.cameraCount; ++i) {
        Camera& to = scene.cameras[i];
        if (i < cameraCount) {
            const Camera& from = cameras[i];
            to.fovList = from.fovList;
            to.fovCount = from.fovCount;
            to.positionKeys = from.positionKeys;
            to.positionKeyCount = from.positionKeyCount;
            to.targetKeys = from.targetKeys;
            to.targetKeyCount = from.targetKeyCount;
        } else {
            // A camera the animation does not have is left without lists.
            to.fovList = nullptr;
            to.positionKeys = to.targetKeys = nullptr;
            to.fovCount = to.positionKeyCount = to.targetKeyCount = 0;
        }
    }
    for (int32_t i = 0; i < scene.lightCount; ++i) {
        Light& to = scene.lights[i];
        if (i < lightCount) {
            const Light& from = lights[i];
            to.keys = from.keys;
            to.keyCount = from.keyCount;
            to.kind = from.kind;
            to.colour[0] = from.colour[0];
            to.colour[1] = from.colour[1];
            to.colour[2] = from.colour[2];
            to.param = from.param;
        } else {
            to.keys = nullptr;
            to.keyCount = 0;
        }
    }
    scene.firstFrame = firstFrame;
    scene.lastFrame = lastFrame;
    scene.frameExtra = frameExtra;
}
