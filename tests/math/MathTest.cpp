// Vector and matrix operations: row vectors, translation in row 3, the affine product.
#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Rotating by this float value leaves cosines near 1e-8 rather than exactly zero, which is why
// expectNear compares with a tolerance.
const float halfPi = 1.5707963267948966f;

// Compares each component within 1e-5, enough to absorb the float rounding of the rotations below.
void expectNear(const Vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// The test of the twelve-float constructor shows this gives identity rows with the translation in
// row 3.
Matrix4 translation(float x, float y, float z) { return Matrix4().setTranslation(Vector3(x, y, z)); }

}  // namespace

// A zero vector must stay zero rather than turn into NaN; (3, 0, 4) has length 5 and normalizes to
// (0.6, 0, 0.8).
TEST(Vector3Test, NormalizeLeavesZeroVectorAloneAndScalesOthers) {
    Vector3 zero(0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    Vector3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.length(), 5.0f);
    v.normalize();
    expectNear(v, 0.6f, 0.0f, 0.8f);
}

// add returns the vector itself, so the chained scale acts on it: (1, 2, 3) + (1, 1, 1) = (2, 3,
// 4), doubled to (4, 6, 8).
TEST(Vector3Test, MinusLeavesOperandUnchangedAndAddScaleWorkInPlace) {
    const Vector3 a(1, 2, 3);
    expectNear(a.minus(Vector3(4, 5, 6)), -3, -3, -3);
    expectNear(a, 1, 2, 3);

    Vector3 b(1, 2, 3);
    b.add(Vector3(1, 1, 1)).scale(2.0f);
    expectNear(b, 4, 6, 8);
}

// A quarter turn about x takes the y axis to z; a quarter turn about z takes the x axis to y.
TEST(Matrix4Test, RotationsTurnAxesTheRightWay) {
    expectNear(transformPoint(Vector3(0, 1, 0), Matrix4().setRotationX(halfPi)), 0, 0, 1);
    expectNear(transformPoint(Vector3(1, 0, 0), Matrix4().setRotationZ(halfPi)), 0, 1, 0);
}

// t.multiply(r) translates (1, 0, 0) to (2, 2, 3) and then rotates it, (x, y) becoming (-y, x),
// giving (-2, 2, 3); r.multiply(t) rotates it to (0, 1, 0) and then translates it to (1, 3, 3).
TEST(Matrix4Test, ProductAppliesLeftOperandFirst) {
    const Matrix4 t = translation(1, 2, 3);
    const Matrix4 r = Matrix4().setRotationZ(halfPi);
    expectNear(transformPoint(Vector3(1, 0, 0), t.multiply(r)), -2, 2, 3);
    expectNear(transformPoint(Vector3(1, 0, 0), r.multiply(t)), 1, 3, 3);
}

// Row 3 holds the translation, and a direction must not pick it up.
TEST(Matrix4Test, DirectionIgnoresTranslation) {
    expectNear(transformDirection(Vector3(0.5f, -2, 7), translation(1, 2, 3)), 0.5f, -2, 7);
}

// Elements 3, 7, 11 and 15 form the fourth column; filling them with junk in both operands must
// not change the product, which always writes 0, 0, 0, 1 there.
TEST(Matrix4Test, ProductIgnoresFourthColumnAndWritesAffineOne) {
    Matrix4 a = Matrix4().setRotationZ(0.3f);
    Matrix4 b = translation(4, 5, 6);
    const Matrix4 clean = a.multiply(b);
    a.m[3] = 7;
    a.m[7] = -1;
    a.m[11] = 2;
    a.m[15] = 9;
    b.m[3] = b.m[7] = b.m[11] = 3;
    b.m[15] = 0;
    const Matrix4 dirty = a.multiply(b);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dirty.m[i], clean.m[i]) << "element " << i;
    EXPECT_EQ(dirty.m[3], 0.0f);
    EXPECT_EQ(dirty.m[7], 0.0f);
    EXPECT_EQ(dirty.m[11], 0.0f);
    EXPECT_EQ(dirty.m[15], 1.0f);
}

// Assigning the product back over its left operand, and then over its right, must give the same
// elements as storing it in a separate matrix.
TEST(Matrix4Test, ProductStoredOverAnOperandEqualsProductStoredElsewhere) {
    Matrix4 a = Matrix4().setRotationX(0.7f).multiply(translation(1, -2, 3));
    const Matrix4 b = Matrix4().setRotationZ(-1.1f).multiply(translation(0.5f, 0, 2));
    const Matrix4 elsewhere = a.multiply(b);
    a = a.multiply(b);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], elsewhere.m[i]);

    Matrix4 c = b;
    const Matrix4 right = Matrix4().setRotationX(0.2f).multiply(c);
    c = Matrix4().setRotationX(0.2f).multiply(c);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.m[i], right.m[i]);
}

// The first nine arguments are the three rotation rows and the last three the translation, so (1,
// 1, 1) maps to (6, 7, 8).
TEST(Matrix4Test, TwelveFloatConstructorBuildsRowsAndTranslation) {
    const Matrix4 m(1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7);
    const Matrix4 t = translation(5, 6, 7);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], t.m[i]);
    expectNear(transformPoint(Vector3(1, 1, 1), m), 6, 7, 8);
}

// Filling with NaN shows that setRotationX writes all 16 elements; at angle 0 the result must
// equal the identity.
TEST(Matrix4Test, SettersOverwriteEveryElement) {
    Matrix4 m;
    for (float& e : m.m) e = NAN;
    m.setRotationX(0.0f);
    Matrix4 id;
    id.setIdentity();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], id.m[i]);
}
