// Camera evaluation from the step keys the scene's animation lends it.
#include "scene/Scene.h"

#include "scene/Keys.h"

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
