// Step-key lookup and camera evaluation.
#include "scene/Keys.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float pi = 3.14159265358979f;

std::vector<VectorKey> keysAt(std::initializer_list<int16_t> frames) {
    std::vector<VectorKey> keys;
    for (int16_t f : frames) keys.push_back({f, {0, 0, 0}});
    return keys;
}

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
    EXPECT_EQ(findKey(poses, -3, 15), -1);
}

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
    c.evaluateCamera(12);  // position key 1, target key 1
    EXPECT_EQ(c.position.y, -10.0f);
    const Vector3 seen = transformPoint(Vector3(10, 0, 0), c.viewMatrix);
    EXPECT_NEAR(seen.y, std::sqrt(200.0f), 1e-4f);
}

TEST(EvaluateCamera, DegenerateCamerasGiveNoNaNAndReadNothingMissing) {
    // Target on the camera: pitch and yaw 0, the view only moves the camera to the origin.
    Camera c = cameraLooking({4, 5, 6}, {4, 5, 6});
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
    empty.position = Vector3(1, 2, 3);
    empty.viewMatrix.setIdentity();
    empty.evaluateCamera(0);
    EXPECT_EQ(empty.position.x, 1.0f);
    EXPECT_EQ(empty.viewMatrix.m[0], 1.0f);
}

}  // namespace
