// Geometry helpers for the scene generator.
#include "content/scenes/Geometry.h"

#include <cassert>
#include <cmath>
#include <map>

namespace content {

namespace {
const float kPi = 3.14159265358979f;
}

Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vec a) { return std::sqrt(dot(a, a)); }
// A zero-length vector comes back unchanged, so a degenerate triangle or an unused vertex gets a
// zero normal instead of dividing by zero.
Vec normalized(Vec a) {
    float l = length(a);
    return l > 0 ? a * (1 / l) : a;
}

Pose Pose::rotation(Vec axis, float radians) {
    Vec n = normalized(axis);
    // t = 1 - cos is the weight of the axis's outer product; at radians = 0 the matrix is the
    // identity.
    float c = std::cos(radians), s = std::sin(radians), t = 1 - c;
    Pose p;
    // Row vectors: row i is the image of axis i under the rotation (Rodrigues' formula).
    float r[3][3] = {
        {t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y},
        {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x},
        {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.linear[i][j] = r[i][j];
    return p;
}

Pose Pose::scaling(float sx, float sy, float sz) {
    Pose p;
    p.linear[0][0] = sx;
    p.linear[1][1] = sy;
    p.linear[2][2] = sz;
    return p;
}

Pose Pose::translate(Vec t) {
    Pose p;
    p.translation = t;
    return p;
}

// With row vectors the combined linear part is this.linear times next.linear, and the translation
// is this translation carried through next. For example, translate({1,0,0}).then(scaling(2,2,2))
// has translation (2,0,0).
Pose Pose::then(const Pose& next) const {
    Pose r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.linear[i][j] = linear[i][0] * next.linear[0][j] + linear[i][1] * next.linear[1][j] + linear[i][2] * next.linear[2][j];
    r.translation = next.apply(translation);
    return r;
}

// p is a row vector, so column j of linear gives output component j.
Vec Pose::apply(Vec p) const {
    return {p.x * linear[0][0] + p.y * linear[1][0] + p.z * linear[2][0] + translation.x,
            p.x * linear[0][1] + p.y * linear[1][1] + p.z * linear[2][1] + translation.y,
            p.x * linear[0][2] + p.y * linear[1][2] + p.z * linear[2][2] + translation.z};
}

// The order is the three rows of linear, then the translation: twelve floats.
std::array<float, 12> Pose::floats() const {
    return {linear[0][0], linear[0][1], linear[0][2], linear[1][0], linear[1][1], linear[1][2],
            linear[2][0], linear[2][1], linear[2][2], translation.x, translation.y, translation.z};
}

// Returns the zero-based index of the new vertex, which addTriangle and addQuad take.
int MeshBuilder::addVertex(Vec p) {
    vertices_.push_back(p);
    return int(vertices_.size()) - 1;
}

int MeshBuilder::addTexVertex(float u, float v) {
    texVertices_.push_back({u, v});
    return int(texVertices_.size()) - 1;
}

void MeshBuilder::addTriangle(int a, int b, int c, int ta, int tb, int tc, int8_t subMaterial) {
    faces_.push_back({{a, b, c}, {ta, tb, tc}, subMaterial});
}

// Splitting along the diagonal a-c keeps both triangles in the quad's winding order.
void MeshBuilder::addQuad(int a, int b, int c, int d, int ta, int tb, int tc, int td, int8_t subMaterial) {
    addTriangle(a, b, c, ta, tb, tc, subMaterial);
    addTriangle(a, c, d, ta, tc, td, subMaterial);
}

void MeshBuilder::transformVertices(const Pose& pose) {
    for (Vec& v : vertices_) v = pose.apply(v);
}

qzt::ObjectDesc MeshBuilder::toObject(const std::string& name, int16_t materialIndex, bool smooth) const {
    // Corners, edges and texture corners are stored as int16_t, and the edge count is three per
    // face, hence these limits. The check holds only when assert is enabled.
    assert(vertices_.size() <= 32767 && faces_.size() * 3 <= 32767 && texVertices_.size() <= 32767);
    qzt::ObjectDesc o;
    o.name = name;
    o.materialIndex = materialIndex;
    // The bounds start at the first vertex; an empty mesh gets a box collapsed at the origin.
    Vec lo = vertices_.empty() ? Vec{} : vertices_[0], hi = lo;
    for (const Vec& v : vertices_) {
        o.vertices.push_back(Vector3(v.x, v.y, v.z));
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    // Bit 0 of i picks the x bound, bit 1 the y bound and bit 2 the z bound. For example, i = 5
    // gives (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        o.extentPoints[size_t(i)] = Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    std::vector<Vec> faceNormals, vertexNormals(vertices_.size());
    for (const Tri& t : faces_) {
        // (b - a) x (c - a) points toward the side from which a, b, c turn counter-clockwise.
        Vec n = normalized(cross(vertices_[size_t(t.v[1])] - vertices_[size_t(t.v[0])],
                                 vertices_[size_t(t.v[2])] - vertices_[size_t(t.v[0])]));
        faceNormals.push_back(n);
        // Each face adds its unit normal once to each corner vertex, so the smooth normal is
        // unweighted by area.
        for (int k = 0; k < 3; ++k) vertexNormals[size_t(t.v[k])] = vertexNormals[size_t(t.v[k])] + n;
    }
    for (Vec& n : vertexNormals) n = normalized(n);
    for (size_t f = 0; f < faces_.size(); ++f) {
        const Tri& t = faces_[f];
        qzt::FaceDesc face;
        Vec n = faceNormals[f];
        face.normal = Vector3(n.x, n.y, n.z);
        for (int k = 0; k < 3; ++k) {
            face.corners[size_t(k)] = int16_t(t.v[k]);
            // Edges are not shared: face f owns edges 3f, 3f+1 and 3f+2, and each gets its own
            // flag below.
            face.edges[size_t(k)] = int16_t(f * 3 + size_t(k));
            face.texCorners[size_t(k)] = int16_t(t.t[k]);
            Vec c = smooth ? vertexNormals[size_t(t.v[k])] : n;
            face.cornerNormals[size_t(k)] = Vector3(c.x, c.y, c.z);
        }
        face.subMaterial = t.subMaterial;
        o.faces.push_back(face);
        for (int k = 0; k < 3; ++k) o.edgeFlags.push_back(1);
    }
    // When nothing added texture vertices this list stays empty, while the faces still carry
    // texture index 0.
    for (const auto& tv : texVertices_) o.texVertices.push_back({tv[0], tv[1]});
    return o;
}

// Needs stacks of at least 2. It adds 2 + (stacks - 1) * slices vertices; 22 x 22 gives 2 + 21 *
// 22 = 464. It adds 2 * slices * (stacks - 1) triangles.
void addSphere(MeshBuilder& mesh, int slices, int stacks, bool textured, float (*radius)(float, float)) {
    // Rings of `slices` shared vertices between the poles; texture vertices carry one extra
    // column for the seam so the picture wraps once around.
    auto point = [&](int i, int j) {
        // Latitude runs from -pi/2 at j = 0 to +pi/2 at j = stacks, and longitude runs once
        // around.
        float lon = 2 * kPi * float(i) / float(slices), lat = kPi * float(j) / float(stacks) - kPi / 2;
        float r = radius(lon, lat);
        return Vec{r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)};
    };
    // Each pole is a single vertex taken at longitude 0, shared by its whole fan.
    int south = mesh.addVertex(point(0, 0));
    int firstRing = int(mesh.vertices().size());
    for (int j = 1; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) mesh.addVertex(point(i, j));
    int north = mesh.addVertex(point(0, stacks));
    // i % slices makes column slices reuse column 0, which closes the mesh at the seam.
    auto ring = [&](int i, int j) { return firstRing + (j - 1) * slices + (i % slices); };
    // Every call adds a new texture vertex; none are shared. Since i is not wrapped here, the seam
    // column gets u = 1.
    auto tex = [&](int i, int j) {
        return textured ? mesh.addTexVertex(float(i) / float(slices), float(j) / float(stacks)) : 0;
    };
    for (int i = 0; i < slices; ++i) {
        // Seen from outside, counter-clockwise: longitude grows to the right, latitude upward.
        mesh.addTriangle(south, ring(i + 1, 1), ring(i, 1), tex(i, 0), tex(i + 1, 1), tex(i, 1));
        mesh.addTriangle(north, ring(i, stacks - 1), ring(i + 1, stacks - 1), tex(i, stacks), tex(i, stacks - 1),
                         tex(i + 1, stacks - 1));
        for (int j = 1; j < stacks - 1; ++j)
            mesh.addQuad(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1), tex(i, j), tex(i + 1, j),
                         tex(i + 1, j + 1), tex(i, j + 1));
    }
}

// Each side gets its own four vertices, 24 in all, so no corner is shared between sides. Because u
// x v equals the outward normal, a, b, c, d run counter-clockwise seen from outside.
void addCube(MeshBuilder& mesh, Vec centre, float size, bool textured, int8_t subMaterial) {
    float h = size / 2;
    // Each side: its outward normal and two in-plane axes u, v with u x v = normal.
    const Vec sides[6][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& side : sides) {
        Vec n = side[0], u = side[1], v = side[2];
        // Here (n - u - v) * h is the corner at -u, -v on the face that lies h out along n.
        int a = mesh.addVertex(centre + (n - u - v) * h);
        int b = mesh.addVertex(centre + (n + u - v) * h);
        int c = mesh.addVertex(centre + (n + u + v) * h);
        int d = mesh.addVertex(centre + (n - u + v) * h);
        int ta = 0, tb = 0, tc = 0, td = 0;
        // Each side maps the full 0..1 square, with four new texture vertices per side.
        if (textured) {
            ta = mesh.addTexVertex(0, 0);
            tb = mesh.addTexVertex(1, 0);
            tc = mesh.addTexVertex(1, 1);
            td = mesh.addTexVertex(0, 1);
        }
        mesh.addQuad(a, b, c, d, ta, tb, tc, td, subMaterial);
    }
}

void addTorus(MeshBuilder& mesh, int segments, int sides, float ringRadius, float tubeRadius, bool textured) {
    int first = int(mesh.vertices().size());
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            float a = 2 * kPi * float(i) / float(segments), b = 2 * kPi * float(j) / float(sides);
            // The tube radius swells and shrinks by 35% three times around the ring, and the z
            // term lifts and drops the ring twice around.
            float r = tubeRadius * (1 + 0.35f * std::sin(3 * a));
            float R = ringRadius + r * std::cos(b);
            mesh.addVertex({R * std::cos(a), R * std::sin(a), r * std::sin(b) + 0.25f * ringRadius * std::sin(2 * a)});
        }
    // Both indices wrap, so the last segment and side join the first and the surface closes in
    // both directions.
    auto at = [&](int i, int j) { return first + (i % segments) * sides + (j % sides); };
    // Texture coordinates do not wrap: the closing quads reach u = 1 and v = 1 through new texture
    // vertices.
    auto tex = [&](int i, int j) {
        return textured ? mesh.addTexVertex(float(i) / float(segments), float(j) / float(sides)) : 0;
    };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j)
            mesh.addQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), tex(i, j), tex(i + 1, j),
                         tex(i + 1, j + 1), tex(i, j + 1));
}

void addIcosphere(MeshBuilder& mesh, Vec centre, float radius, int levels, bool textured) {
    // The twelve points (0, +-1, +-t) with cyclic permutations are an icosahedron's vertices; they
    // lie on a sphere and are scaled to radius at the end.
    const float t = (1 + std::sqrt(5.0f)) / 2;
    std::vector<Vec> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> tris = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    // Each level splits every triangle into four, so one level turns 20 faces into 80 and 12
    // points into 42.
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> middle;
        auto mid = [&](int a, int b) {
            // The key is the unordered pair, so the two triangles sharing an edge get the same
            // midpoint vertex and no crack opens.
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = middle.find(key);
            if (it != middle.end()) return it->second;
            // Midpoints lie inside the sphere until the projection below pushes them out.
            points.push_back((points[size_t(a)] + points[size_t(b)]) * 0.5f);
            return middle[key] = int(points.size()) - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& tri : tris) {
            int ab = mid(tri[0], tri[1]), bc = mid(tri[1], tri[2]), ca = mid(tri[2], tri[0]);
            // The three corner triangles and the middle one keep the parent's winding.
            next.push_back({tri[0], ab, ca});
            next.push_back({tri[1], bc, ab});
            next.push_back({tri[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        tris = next;
    }
    int first = int(mesh.vertices().size());
    // Normalizing projects every point onto the sphere of the given radius around centre.
    for (const Vec& p : points) mesh.addVertex(centre + normalized(p) * radius);
    for (const auto& tri : tris) {
        int tv[3] = {0, 0, 0};
        if (textured)
            for (int k = 0; k < 3; ++k) {
                Vec n = normalized(points[size_t(tri[size_t(k)])]);
                // This is a planar projection along y: x and z map to u and v in 0..1, so the
                // front and back halves get the same texture coordinates.
                tv[k] = mesh.addTexVertex(0.5f + 0.5f * n.x, 0.5f + 0.5f * n.z);
            }
        // Indices are offset by first because the mesh may already hold vertices from earlier
        // shapes.
        mesh.addTriangle(first + tri[0], first + tri[1], first + tri[2], tv[0], tv[1], tv[2]);
    }
}

}  // namespace content
