// Vector3: a point or direction in three dimensions, three 32-bit floats with no padding,
// stored in files as the same 12 bytes. A plain value: no heap memory, copied freely.
#pragma once

#include <cmath>

struct Vector3 {
    float x, y, z;

    // Default construction leaves the components unset, like the rest of the geometry records.
    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // this := this + b
    Vector3& add(const Vector3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    // this - b as a new vector; this is not changed.
    Vector3 minus(const Vector3& b) const { return Vector3(x - b.x, y - b.y, z - b.z); }

    Vector3& scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // Scales to unit length in place; a zero vector is left unchanged (no division, no NaN).
    Vector3& normalize() {
        const float s = x * x + y * y + z * z;
        if (s == 0.0f) return *this;
        const float k = 1.0f / std::sqrt(s);
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
};

static_assert(sizeof(Vector3) == 12, "Vector3 is read from files as 12 bytes");
