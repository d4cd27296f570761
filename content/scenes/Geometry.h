// Geometry helpers for the scene generator: a triangle mesh builder that turns into the mesh
// writer's object description, and affine poses for the animation keys.
#pragma once

#include "tools/writers/QztWriter.h"

#include <array>
#include <string>
#include <vector>

namespace content {

struct Vec {
    float x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec cross(Vec a, Vec b);
float dot(Vec a, Vec b);
float length(Vec a);
Vec normalized(Vec a);

// An affine transform for row vectors: p' = p * linear + translation. Rows of `linear` are the
// images of the x, y and z axes, as the animation files store them.
struct Pose {
    float linear[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec translation;

    static Pose rotation(Vec axis, float radians);
    static Pose scaling(float sx, float sy, float sz);
    static Pose translate(Vec t);
    // This transform first, then `next`.
    Pose then(const Pose& next) const;
    Vec apply(Vec p) const;
    std::array<float, 12> floats() const;
};

// A triangle mesh whose triangles are wound counter-clockwise seen from the side that should
// be visible (the renderers show the side from which A, B, C turn counter-clockwise).
class MeshBuilder {
public:
    int addVertex(Vec p);
    int addTexVertex(float u, float v);
    // Texture-vertex indices are used only when the mesh has texture vertices.
    void addTriangle(int a, int b, int c, int ta = 0, int tb = 0, int tc = 0, int8_t subMaterial = 0);
    // Two triangles a, b, c and a, c, d.
    void addQuad(int a, int b, int c, int d, int ta = 0, int tb = 0, int tc = 0, int td = 0, int8_t subMaterial = 0);

    size_t triangleCount() const { return faces_.size(); }
    const std::vector<Vec>& vertices() const { return vertices_; }
    void transformVertices(const Pose& pose);

    // The object for the mesh writer: face normals from the winding; corner normals smooth
    // (the mean of the adjoining face normals) or flat (the face normal); one edge per side.
    qzt::ObjectDesc toObject(const std::string& name, int16_t materialIndex, bool smooth) const;

private:
    struct Tri {
        int v[3];
        int t[3];
        int8_t subMaterial;
    };
    std::vector<Vec> vertices_;
    std::vector<std::array<float, 2>> texVertices_;
    std::vector<Tri> faces_;
};

// Shapes. Each adds to `mesh`; `textured` also adds texture vertices.
// A sphere of `slices` x `stacks` (poles closed), radius from `radius(longitude, latitude)`.
void addSphere(MeshBuilder& mesh, int slices, int stacks, bool textured, float (*radius)(float, float));
// An axis-aligned cube of edge `size` around `centre`, texture 0..1 on every side.
void addCube(MeshBuilder& mesh, Vec centre, float size, bool textured, int8_t subMaterial);
// A torus around the z axis: ring radius R, tube radius r, with a wobble of the tube.
void addTorus(MeshBuilder& mesh, int segments, int sides, float ringRadius, float tubeRadius, bool textured);
// An icosahedron subdivided `levels` times, projected on a sphere of `radius`.
void addIcosphere(MeshBuilder& mesh, Vec centre, float radius, int levels, bool textured);

}  // namespace content
