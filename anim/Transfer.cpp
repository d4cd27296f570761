// Camera evaluation from step keys, and the transfer that lends an Animation's lists to its
// Scene.
#include "anim/Animation.h"

#include <cmath>

// Builds position and viewMatrix for `frame`: translate the camera to the origin, turn about z
// so the target lies towards +y, then tilt about x so it lies on +y. A camera without position
// or target keys is left as it is; a target on the camera gives pitch and yaw 0.
void Camera::evaluateCamera(int32_t frame) {
    if (!positionKeys || positionKeyCount < 1 || !targetKeys || targetKeyCount < 1) return;
    const int32_t p = findKey(positionKeys, positionKeyCount, frame);
    const int32_t t = findKey(targetKeys, targetKeyCount, frame);
    position = positionKeys[p].value;
    const Vector3 d = targetKeys[t].value.minus(position);
    const float len = d.length();

    float pitch = 0.0f;
    if (len > 0.0f) {
        // Rounding can leave the ratio a hair outside [-1, 1] for a vertical line of sight.
        float ratio = d.z / len;
        if (ratio > 1.0f) ratio = 1.0f;
        if (ratio < -1.0f) ratio = -1.0f;
        pitch = static_cast<float>(-std::asin(static_cast<double>(ratio)));
    }
    // atan2(0, -0) would be pi: a target straight above or below keeps yaw 0.
    const float yaw = (d.x == 0.0f && d.y == 0.0f) ? 0.0f : static_cast<float>(std::atan2(static_cast<double>(d.x), static_cast<double>(d.y)));

    Matrix4 translation, turn, tilt;
    translation.setTranslation(Vector3(0.0f, 0.0f, 0.0f).minus(position));
    turn.setRotationZ(yaw);
    tilt.setRotationX(pitch);
    viewMatrix = translation.multiply(turn).multiply(tilt);
}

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
