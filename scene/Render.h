// The two scene renderers: every vertex transformed into camera space on the CPU and sent as
// textured, blended, unlit triangles in immediate mode, handed to GL as (x, z, -y).
#pragma once

#include <cstdint>

class Scene;

// Both passes need a current GL context. They rewrite the drawn vertices' camera-space values
// and the camera's viewMatrix and position, and leave lighting and the depth test off, blending
// and 2D texturing on, their texture bound and the caller's modelview matrix selected and
// unchanged. A camera index out of range or a camera without position or target keys skips
// the whole pass; an object without keys is skipped.

// Draws every object of `scene` at `frame` through camera `cameraIndex`, with `texture` bound
// and texture coordinates projected from camera space (x / 128 + 8, z / 128); objects without
// texture vertices take their faces' material colours (white for a face without a material).
void drawScene(Scene& scene, int32_t frame, int32_t cameraIndex, uint32_t texture, float alpha);

// Draws only the second object of `scene` through camera 0 with texture 111 and the object's
// own texture coordinates, replacing its vertex normals by the mean of the adjoining faces'
// (used from the next pass on). Does nothing for a scene with fewer than two objects.
void drawMappedObject(Scene& scene, int32_t frame, float alpha);
