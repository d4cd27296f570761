// The two scene renderers: every vertex transformed into camera space on the CPU and sent as
// textured, blended, unlit triangles in immediate mode, handed to GL as (x, z, -y).
#pragma once

#include <cstdint>

class Scene;

// Draws every object of `scene` at `frame` through camera `cameraIndex`, with `texture` bound
// and texture coordinates projected from camera space (x / 128 + 8, z / 128).
void drawScene(Scene& scene, int32_t frame, int32_t cameraIndex, uint32_t texture, float alpha);

// Draws only the second object of `scene` through camera 0 with texture 111 and the object's
// own texture coordinates, replacing its vertex normals by the mean of the adjoining faces'.
void drawMappedObject(Scene& scene, int32_t frame, float alpha);
