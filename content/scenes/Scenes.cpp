// The show's four scenes. World units: the camera sees with a 45-degree lens, the projected
// pictures repeat every 128 units, fog halves the light at about 1400 units, the far plane is
// 3500. Everything moves by step keys, one per frame from 0 to kLastFrame.
#include "content/scenes/Scenes.h"

#include "content/scenes/Geometry.h"

#include <cmath>
#include <functional>

namespace content {

namespace {

const float kPi = 3.14159265358979f;

std::vector<qzt::PoseKeyDesc> poseTrack(const std::function<Pose(int)>& at) {
    std::vector<qzt::PoseKeyDesc> keys;
    for (int f = 0; f <= kLastFrame; ++f) keys.push_back({int16_t(f), at(f).floats()});
    return keys;
}

std::vector<qzt::VectorKeyDesc> pointTrack(const std::function<Vec(int)>& at) {
    std::vector<qzt::VectorKeyDesc> keys;
    for (int f = 0; f <= kLastFrame; ++f) {
        Vec p = at(f);
        keys.push_back({int16_t(f), Vector3(p.x, p.y, p.z)});
    }
    return keys;
}

qzt::MaterialDesc material(uint8_t r, uint8_t g, uint8_t b, const std::string& texture = "") {
    qzt::MaterialDesc m;
    m.colour = {r, g, b};
    m.texture = texture;
    return m;
}

qzt::CameraDesc camera(const std::function<Vec(int)>& position, const std::function<Vec(int)>& target) {
    qzt::CameraDesc c;
    c.fov = {45.0f};
    c.positionKeys = pointTrack(position);
    c.targetKeys = pointTrack(target);
    return c;
}

qzt::LightDesc light(Vec at) {
    qzt::LightDesc l;
    l.colour = {255, 255, 255};
    l.keys = {{0, Vector3(at.x, at.y, at.z)}};
    return l;
}

// An object that stays where it was built: one key.
qzt::TrackDesc still(const std::string& name) {
    qzt::TrackDesc t;
    t.name = name;
    t.keys = {{0, Pose().floats()}};
    return t;
}

qzt::TrackDesc moving(const std::string& name, const std::function<Pose(int)>& at) {
    qzt::TrackDesc t;
    t.name = name;
    t.keys = poseTrack(at);
    return t;
}

void setRange(qzt::AnimDesc& anim) {
    anim.firstFrame = 0;
    anim.lastFrame = kLastFrame;
    anim.frameExtra = 0;
}

// ---- amorp: organic forms that breathe, twist and orbit ------------------------------------

float blobRadius(float lon, float lat) {
    return 80.0f * (1 + 0.16f * std::sin(3 * lon) * std::cos(lat) * std::cos(lat) + 0.1f * std::sin(4 * lat + 1));
}

SceneFiles buildAmorp() {
    SceneFiles s;
    s.stem = "amorp";
    s.mesh.materials = {material(120, 40, 110, "membrane.tga"), material(40, 90, 130, "spore.tga"),
                        material(150, 70, 30)};
    s.mesh.cameraCount = 1;
    s.mesh.lightCount = 1;

    MeshBuilder core;
    addTorus(core, 48, 12, 120, 34, true);
    s.mesh.objects.push_back(core.toObject("core", 0, true));

    // The mapped object: a closed, smooth blob with its own texture coordinates.
    MeshBuilder blob;
    addSphere(blob, 24, 24, true, blobRadius);
    s.mesh.objects.push_back(blob.toObject("blob", 0, true));

    for (int i = 0; i < 4; ++i) {
        MeshBuilder spore;
        addIcosphere(spore, {}, 20, 1, i % 2 == 0);
        s.mesh.objects.push_back(spore.toObject("spore" + std::to_string(i + 1), int16_t(i % 2 == 0 ? 1 : 2), true));
    }

    setRange(s.anim);
    s.anim.tracks.push_back(moving("core", [](int f) {
        float t = float(f);
        return Pose::scaling(1 + 0.2f * std::sin(t * 0.05f), 1 + 0.2f * std::cos(t * 0.043f), 1 + 0.35f * std::sin(t * 0.031f))
            .then(Pose::rotation({0.3f, 0.2f, 1.0f}, t * 0.012f))
            .then(Pose::rotation({1, 0, 0}, 0.5f * std::sin(t * 0.009f)));
    }));
    s.anim.tracks.push_back(moving("blob", [](int f) {
        float t = float(f);
        return Pose::scaling(1 + 0.22f * std::sin(t * 0.07f), 1 + 0.22f * std::sin(t * 0.07f + 2.1f),
                             1 + 0.22f * std::sin(t * 0.07f + 4.2f))
            .then(Pose::rotation({0, 0, 1}, t * 0.02f))
            .then(Pose::rotation({1, 0.5f, 0}, 0.4f * std::sin(t * 0.01f)));
    }));
    for (int i = 0; i < 4; ++i) {
        s.anim.tracks.push_back(moving("spore" + std::to_string(i + 1), [i](int f) {
            float t = float(f), phase = float(i) * kPi / 2;
            float r = 200 + 40 * std::sin(t * 0.02f + phase);
            Vec at{r * std::cos(t * 0.015f + phase), r * std::sin(t * 0.015f + phase), 70 * std::sin(t * 0.025f + phase * 1.5f)};
            float pulse = 1 + 0.5f * std::sin(t * 0.11f + phase);
            return Pose::scaling(pulse, pulse, pulse * 1.3f).then(Pose::rotation({1, 1, 0}, t * 0.05f)).then(Pose::translate(at));
        }));
    }
    s.anim.cameras.push_back(camera(
        [](int f) {
            float a = float(f) * 0.006f - 1.2f;
            return Vec{520 * std::cos(a), 520 * std::sin(a), 160 + 80 * std::sin(float(f) * 0.01f)};
        },
        [](int f) { return Vec{20 * std::sin(float(f) * 0.02f), 0, 10 * std::cos(float(f) * 0.015f)}; }));
    s.anim.lights.push_back(light({300, -300, 400}));
    return s;
}

// ---- atunne: a winding tunnel, flown through by camera 0 and watched from outside by 1 -----

const float kTunnelLength = 3000;
const int kTunnelRings = 56;
const int kTunnelSides = 14;
const float kTunnelRadius = 75;

Vec tunnelCentre(float s) { return {120 * std::sin(s / 500), s, 80 * std::sin(s / 350 + 1)}; }

// The frame of the tunnel at s: the tangent and two normals across it.
void tunnelFrame(float s, Vec& tangent, Vec& across, Vec& up) {
    tangent = normalized(tunnelCentre(s + 1) - tunnelCentre(s - 1));
    across = normalized(cross(tangent, {0, 0, 1}));
    up = cross(across, tangent);
}

SceneFiles buildAtunne() {
    SceneFiles s;
    s.stem = "atunne";
    s.mesh.materials = {material(90, 110, 140, "conduit.tga"), material(50, 120, 160), material(230, 140, 60)};
    s.mesh.cameraCount = 2;
    s.mesh.lightCount = 1;
    const int ringsPerPart = (kTunnelRings - 1) / 4 + 1;
    for (int part = 0; part < 4; ++part) {
        // Four lengths of tube; the first and third carry texture coordinates, the others are
        // drawn in their material colour. Walls face inward.
        bool textured = part % 2 == 0;
        MeshBuilder tube;
        int firstRing = part * (ringsPerPart - 1), lastRing = std::min(kTunnelRings - 1, firstRing + ringsPerPart - 1);
        for (int k = firstRing; k <= lastRing; ++k) {
            float sAt = kTunnelLength * float(k) / float(kTunnelRings - 1);
            Vec t, n, b;
            tunnelFrame(sAt, t, n, b);
            for (int j = 0; j < kTunnelSides; ++j) {
                float a = 2 * kPi * float(j) / float(kTunnelSides);
                float wobble = 1 + 0.12f * std::sin(float(k) * 0.7f + float(j) * 1.3f);
                tube.addVertex(tunnelCentre(sAt) + (n * std::cos(a) + b * std::sin(a)) * (kTunnelRadius * wobble));
            }
        }
        int rings = lastRing - firstRing + 1;
        auto at = [&](int k, int j) { return k * kTunnelSides + (j % kTunnelSides); };
        for (int k = 0; k + 1 < rings; ++k)
            for (int j = 0; j < kTunnelSides; ++j) {
                int ta = 0, tb = 0, tc = 0, td = 0;
                if (textured) {
                    float u0 = float(j) / kTunnelSides, u1 = float(j + 1) / kTunnelSides;
                    float v0 = float(k % 4) / 4, v1 = float(k % 4 + 1) / 4;
                    ta = tube.addTexVertex(u0, v0);
                    tb = tube.addTexVertex(u1, v0);
                    tc = tube.addTexVertex(u1, v1);
                    td = tube.addTexVertex(u0, v1);
                }
                tube.addQuad(at(k, j), at(k, j + 1), at(k + 1, j + 1), at(k + 1, j), ta, tb, tc, td);
            }
        s.mesh.objects.push_back(tube.toObject("tube" + std::to_string(part + 1), int16_t(textured ? 0 : 1), false));
    }
    const int debrisCount = 8;
    for (int d = 0; d < debrisCount; ++d) {
        MeshBuilder shard;
        addIcosphere(shard, {}, 16, 0, false);
        shard.transformVertices(Pose::scaling(1.0f, 2.2f, 0.6f));
        s.mesh.objects.push_back(shard.toObject("shard" + std::to_string(d + 1), 2, false));
    }

    setRange(s.anim);
    for (int part = 0; part < 4; ++part) s.anim.tracks.push_back(still("tube" + std::to_string(part + 1)));
    for (int d = 0; d < debrisCount; ++d) {
        s.anim.tracks.push_back(moving("shard" + std::to_string(d + 1), [d](int f) {
            float t = float(f);
            float along = std::fmod(float(d) * 370 + 300 + t * 2.5f, kTunnelLength - 200) + 100;
            Vec tangent, n, b;
            tunnelFrame(along, tangent, n, b);
            float a = t * 0.03f + float(d);
            Vec at = tunnelCentre(along) + (n * std::cos(a) + b * std::sin(a)) * 38;
            return Pose::rotation({1, 0.3f, 0.7f}, t * 0.08f + float(d)).then(Pose::translate(at));
        }));
    }
    // Camera 0 flies along the tunnel, looking ahead along the bends. The show mostly plays
    // this scene from its last frame downward, so the flight starts at the entrance on the last
    // frame and goes deeper as the frame number falls; frame 0, where a falling counter comes
    // to rest, still looks down a good length of tube.
    auto flight = [](int f) { return 2700 - float(f) * 4.4f; };
    s.anim.cameras.push_back(camera([flight](int f) { return tunnelCentre(flight(f)) + Vec{0, 0, -12}; },
                                    [flight](int f) { return tunnelCentre(flight(f) + 220); }));
    // Camera 1 travels beside the tunnel, in the same direction as camera 0, and looks into it
    // from outside.
    auto beside = [](int f) { return 2530 - float(f) * 3.8f; };
    s.anim.cameras.push_back(camera(
        [beside](int f) {
            Vec t, n, b;
            tunnelFrame(beside(f), t, n, b);
            float swing = std::sin(float(f) * 0.012f);
            return tunnelCentre(beside(f)) + n * (300 * swing) + Vec{0, -150, 180 + 60 * std::cos(float(f) * 0.02f)};
        },
        [beside](int f) { return tunnelCentre(beside(f) + 160); }));
    s.anim.lights.push_back(light({0, 1500, 300}));
    return s;
}

// ---- cubes: a turning lattice of cubes that breaks apart -----------------------------------

const int kCubesX = 5, kCubesY = 5, kCubesZ = 4;

SceneFiles buildCubes() {
    SceneFiles s;
    s.stem = "cubes";
    qzt::MaterialDesc enamel = material(80, 60, 140);
    enamel.subMaterials = {material(190, 60, 120), material(60, 130, 200), material(200, 150, 60), material(90, 190, 120)};
    s.mesh.materials = {material(110, 110, 130, "plate.tga"), enamel};
    s.mesh.cameraCount = 1;
    s.mesh.lightCount = 1;
    setRange(s.anim);
    int index = 0;
    for (int z = 0; z < kCubesZ; ++z)
        for (int y = 0; y < kCubesY; ++y)
            for (int x = 0; x < kCubesX; ++x, ++index) {
                std::string name = "cube" + std::to_string(index);
                bool textured = (x + y + z) % 2 == 0;
                MeshBuilder cube;
                addCube(cube, {}, 36, textured, int8_t(index % 4));
                s.mesh.objects.push_back(cube.toObject(name, int16_t(textured ? 0 : 1), false));
                Vec home{(float(x) - 2) * 75, (float(y) - 2) * 75, (float(z) - 1.5f) * 75};
                Vec spinAxis{std::sin(float(index) * 1.7f), std::cos(float(index) * 2.3f), 0.6f};
                float spinRate = 0.02f + 0.03f * float(index % 5) / 4;
                s.anim.tracks.push_back(moving(name, [=](int f) {
                    float t = float(f);
                    // The lattice turns as a whole, each layer a little faster than the one below.
                    float turn = t * 0.004f * (1 + 0.3f * float(z));
                    Vec at = Pose::rotation({0, 0, 1}, turn).apply(home);
                    // From frame 380 on the lattice breaks apart: every cube flies outward.
                    float burst = f > 380 ? float(f - 380) / 220 : 0;
                    at = at * (1 + 2.6f * burst * burst) + Vec{0, 0, 40 * std::sin(t * 0.03f + float(index))};
                    float scale = 1 + 0.25f * std::sin(t * 0.06f + float(index) * 0.4f);
                    return Pose::scaling(scale, scale, scale)
                        .then(Pose::rotation(spinAxis, t * spinRate * (1 + 3 * burst)))
                        .then(Pose::translate(at));
                }));
            }
    s.anim.cameras.push_back(camera(
        [](int f) {
            float a = float(f) * 0.005f + 0.6f;
            return Vec{760 * std::cos(a), 760 * std::sin(a), 260 + 120 * std::sin(float(f) * 0.008f)};
        },
        [](int) { return Vec{0, 0, 0}; }));
    s.anim.lights.push_back(light({-400, -200, 600}));
    return s;
}

// ---- flow: ribbons streaming around a column ------------------------------------------------

const int kRibbons = 10;
const int kRibbonSegments = 48;

SceneFiles buildFlow() {
    SceneFiles s;
    s.stem = "flow";
    s.mesh.materials = {material(200, 200, 220, "silk.tga"), material(50, 170, 180), material(180, 60, 170)};
    s.mesh.cameraCount = 1;
    s.mesh.lightCount = 1;
    setRange(s.anim);
    for (int k = 0; k < kRibbons; ++k) {
        bool textured = k % 2 == 0;
        MeshBuilder ribbon;
        float radius = 110 + 14 * float(k);
        for (int i = 0; i <= kRibbonSegments; ++i) {
            float t = float(i) / kRibbonSegments;
            float angle = t * 2 * kPi * 1.2f + float(k) * 0.63f;
            Vec centre{radius * std::cos(angle), radius * std::sin(angle), -320 + 640 * t + 40 * std::sin(4 * kPi * t + float(k))};
            Vec outward{std::cos(angle), std::sin(angle), 0};
            float twist = t * 4 * kPi + float(k);
            Vec width = (outward * std::cos(twist) + Vec{0, 0, 1} * std::sin(twist)) * 34;
            ribbon.addVertex(centre - width);
            ribbon.addVertex(centre + width);
        }
        for (int i = 0; i < kRibbonSegments; ++i) {
            int a = 2 * i, b = 2 * i + 1, c = 2 * i + 3, d = 2 * i + 2;
            int ta = 0, tb = 0, tc = 0, td = 0, ua = 0, ub = 0, uc = 0, ud = 0;
            if (textured) {
                float v0 = float(i) / kRibbonSegments, v1 = float(i + 1) / kRibbonSegments;
                ta = ribbon.addTexVertex(0, v0);
                tb = ribbon.addTexVertex(1, v0);
                tc = ribbon.addTexVertex(1, v1);
                td = ribbon.addTexVertex(0, v1);
                ua = ta, ub = tb, uc = tc, ud = td;
            }
            // Both sides of the ribbon are drawn: one quad for each winding.
            ribbon.addQuad(a, b, c, d, ta, tb, tc, td);
            ribbon.addQuad(a, d, c, b, ua, ud, uc, ub);
        }
        std::string name = "ribbon" + std::to_string(k + 1);
        s.mesh.objects.push_back(ribbon.toObject(name, int16_t(textured ? 0 : 1 + (k / 2) % 2), false));
        s.anim.tracks.push_back(moving(name, [k](int f) {
            float t = float(f);
            float breathe = 1 + 0.15f * std::sin(t * 0.02f + float(k));
            return Pose::scaling(breathe, breathe, 1 + 0.1f * std::cos(t * 0.017f + float(k)))
                .then(Pose::rotation({0, 0, 1}, t * 0.01f * (1 + 0.12f * float(k))))
                .then(Pose::translate({0, 0, 30 * std::sin(t * 0.03f + float(k))}));
        }));
    }
    s.anim.cameras.push_back(camera(
        [](int f) {
            float a = float(f) * 0.004f - kPi / 2;
            return Vec{850 * std::cos(a), 850 * std::sin(a), 150 * std::sin(float(f) * 0.01f)};
        },
        [](int f) { return Vec{0, 0, 60 * std::sin(float(f) * 0.013f)}; }));
    s.anim.lights.push_back(light({200, -600, 500}));
    return s;
}

// ---- Material textures ---------------------------------------------------------------------

Image paintNoiseTexture(uint32_t seed, Colour dark, Colour light, float cells) {
    const int size = 128;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / size * 4, v = float(y) / size * 4;
            float n = tileFbm(u, v, 4, 4, seed);
            float c1, c2;
            tileCells(u * cells / 4, v * cells / 4, int(cells), seed + 5, c1, c2);
            float edge = 1 - smoothstep(0.0f, 0.08f, c2 - c1);
            image.set(x, y, mix(dark, light, n) + light * (0.4f * edge));
        }
    return image;
}

}  // namespace

std::vector<SceneFiles> buildScenes() { return {buildAmorp(), buildAtunne(), buildCubes(), buildFlow()}; }

std::vector<MaterialTexture> paintMaterialTextures() {
    return {
        {"membrane.tga", paintNoiseTexture(201, {0.2f, 0.05f, 0.15f}, {0.7f, 0.3f, 0.5f}, 6)},
        {"spore.tga", paintNoiseTexture(202, {0.05f, 0.1f, 0.2f}, {0.3f, 0.6f, 0.7f}, 10)},
        {"conduit.tga", paintNoiseTexture(203, {0.1f, 0.1f, 0.12f}, {0.5f, 0.55f, 0.65f}, 4)},
        {"plate.tga", paintNoiseTexture(204, {0.15f, 0.15f, 0.18f}, {0.6f, 0.6f, 0.7f}, 2)},
        {"silk.tga", paintNoiseTexture(205, {0.3f, 0.25f, 0.35f}, {0.9f, 0.85f, 0.95f}, 8)},
    };
}

}  // namespace content
