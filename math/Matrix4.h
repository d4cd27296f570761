// Matrix4: an affine transform for row vectors. Element (row r, column c) is m[4r + c];
// rows 0 to 2 hold the images of the axes, row 3 the translation (m[12], m[13], m[14]).
// This memory order is the column-major order OpenGL expects for the same transform.
#pragma once

#include "math/Vector3.h"

#include <cmath>

struct Matrix4 {
    float m[16];

    // Default construction leaves the elements unset.
    Matrix4() = default;

    // Four rows of three, the layout in which animation files store a pose.
    Matrix4(float f0, float f1, float f2, float f3, float f4, float f5, float f6, float f7,
            float f8, float f9, float f10, float f11)
        : m{f0, f1, f2, 0.0f, f3, f4, f5, 0.0f, f6, f7, f8, 0.0f, f9, f10, f11, 1.0f} {}

    Matrix4& setIdentity() {
        for (float& e : m) e = 0.0f;
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        return *this;
    }

    Matrix4& setTranslation(const Vector3& t) {
        setIdentity();
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
        return *this;
    }

    // Rotation about x by `angle` radians: a positive angle turns +y towards +z.
    Matrix4& setRotationX(float angle) {
        setIdentity();
        const float c = std::cos(angle), s = std::sin(angle);
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
        return *this;
    }

    // Rotation about z by `angle` radians: a positive angle turns +x towards +y.
    Matrix4& setRotationZ(float angle) {
        setIdentity();
        const float c = std::cos(angle), s = std::sin(angle);
        m[0] = c;
        m[1] = s;
        m[4] = -s;
        m[5] = c;
        return *this;
    }

    // this x b, both taken as affine (their fourth columns are never read): transforming a
    // point by the result equals transforming it by this, then by b. 36 multiplications.
    // The result is built in a temporary, so it may be stored over either operand.
    Matrix4 multiply(const Matrix4& b) const {
        Matrix4 r;
        for (int i = 0; i < 4; ++i) {
            const float a0 = m[4 * i], a1 = m[4 * i + 1], a2 = m[4 * i + 2];
            for (int j = 0; j < 3; ++j)
                r.m[4 * i + j] = a0 * b.m[j] + a1 * b.m[4 + j] + a2 * b.m[8 + j];
            r.m[4 * i + 3] = 0.0f;
        }
        r.m[12] += b.m[12];
        r.m[13] += b.m[13];
        r.m[14] += b.m[14];
        r.m[15] = 1.0f;
        return r;
    }
};

static_assert(sizeof(Matrix4) == 64, "Matrix4 is sixteen packed floats");

// p with the linear part and the translation of m applied.
inline Vector3 transformPoint(const Vector3& p, const Matrix4& m) {
    return Vector3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                   p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                   p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

// d with the linear part of m applied, no translation; the result is not normalised.
inline Vector3 transformDirection(const Vector3& d, const Matrix4& m) {
    return Vector3(d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8],
                   d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
                   d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]);
}
