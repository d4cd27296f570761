// Key types: a frame number paired with a value. Step keys: a key holds from its frame until
// the frame of the next key; there is no interpolation.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <cstdint>

struct VectorKey {
    int16_t frame;  // frame number from which the key applies
    Vector3 value;  // a camera position, a camera target, or a point of a light's track
};

struct ObjectKey {
    int16_t frame;  // frame number from which the key applies
    Matrix4 pose;   // the object's transform from its own coordinates to the world
};

// The key that applies at `frame`: the walk starts at key 1 and stops at the first key whose
// frame is greater, returning the one before it; key 0's frame is never compared. Returns
// count - 1 when no key is greater. A list without keys has none to apply: -1, which callers
// check before they read (they skip that object or camera).
template <typename Key>
int32_t findKey(const Key* keys, int32_t count, int32_t frame) {
    if (count < 1) return -1;
    for (int32_t i = 1; i < count; ++i)
        if (static_cast<int32_t>(keys[i].frame) > frame) return i - 1;
    return count - 1;
}
