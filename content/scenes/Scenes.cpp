// The show's four scenes. World units: the camera sees with a 45-degree lens (25 degrees for
// the ribbons of one segment), the projected pictures repeat every 128 units, fog halves the
// light at about 1400 units, the far plane is 3500. Everything moves by step keys, one per
// frame.
//
// Frame numbers. The timeline hands each scene the frame counters it shares between all four,
// resets them to the scenes' first and last frames at its cues, wraps counter A through amorp's
// range, sets it to 0 at random, and in the late segments counts up far past where it reset
// them. Each scene therefore has two ranges: the header's first and last frame, which are the
// values the cues reset to, and the span of its keys, which covers every frame number the show
// hands it at 30 to 60 frames per second (found by running the show's counters over four
// minutes). The header ranges are chosen so that the counters stay close together:
//   amorp 0..360 and flow 0..360: counter A cycles down through 360..1 (the wrap), is set to 0
//     by the flicker, and in the late segments counts up from 0;
//   atunne -2220..0: counter B falls from 0 (cues reset it there) by up to 2,200 frames and,
//     in the last segment, climbs past 0 for three thousand;
//   cubes: no cue resets to it; its keys cover what counters A and B bring it;
//   counter C, reset to amorp's 0, climbs by up to 2,200 frames and falls below 0 by three
//     thousand in the last segment: only amorp's body (the mapped object) sees it.
// Every motion repeats every 360 frames, so counter A's wrap from 1 back to 360 does not show
// (its random jumps to frame 0 do, as the timeline means them to).
#include "content/scenes/Scenes.h"

#include "content/scenes/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace content {

namespace {

const float kPi = 3.14159265358979f;
const float kCycle = 360;  // frames of every motion that counter A wraps through

// The phase of frame f in the 360-frame cycle, in radians.
float cycle(int f, float times = 1) { return 2 * kPi * times * float(f) / kCycle; }

struct Span {
    int first, last;
};

// A key's value rounded to 14 bits of mantissa, a few parts in 100,000: far below a pixel at
// any size the show is drawn, and the low bits left zero let the animation files, a key for
// every frame, compress to about a third for the web page.
float keyValue(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = (bits + 0x100u) & ~0x1ffu;  // to nearest; a carry into the exponent is still exact
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

std::vector<qzt::PoseKeyDesc> poseTrack(Span span, const std::function<Pose(int)>& at) {
    std::vector<qzt::PoseKeyDesc> keys;
    for (int f = span.first; f <= span.last; ++f) {
        std::array<float, 12> pose = at(f).floats();
        for (float& x : pose) x = keyValue(x);
        keys.push_back({int16_t(f), pose});
    }
    return keys;
}

std::vector<qzt::VectorKeyDesc> pointTrack(Span span, const std::function<Vec(int)>& at) {
    std::vector<qzt::VectorKeyDesc> keys;
    for (int f = span.first; f <= span.last; ++f) {
        Vec p = at(f);
        keys.push_back({int16_t(f), Vector3(keyValue(p.x), keyValue(p.y), keyValue(p.z))});
    }
    return keys;
}

qzt::MaterialDesc material(uint8_t r, uint8_t g, uint8_t b, const std::string& texture = "") {
    qzt::MaterialDesc m;
    m.colour = {r, g, b};
    m.texture = texture;
    return m;
}

qzt::CameraDesc camera(Span span, const std::function<Vec(int)>& position, const std::function<Vec(int)>& target) {
    qzt::CameraDesc c;
    c.fov = {45.0f};
    c.positionKeys = pointTrack(span, position);
    c.targetKeys = pointTrack(span, target);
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

qzt::TrackDesc moving(const std::string& name, Span span, const std::function<Pose(int)>& at) {
    qzt::TrackDesc t;
    t.name = name;
    t.keys = poseTrack(span, at);
    return t;
}

void setRange(qzt::AnimDesc& anim, int first, int last) {
    anim.firstFrame = int16_t(first);
    anim.lastFrame = int16_t(last);
    anim.frameExtra = 0;
}

// ---- amorp: a body that swells, splits off lobes and takes them back ------------------------
//
// Drawn whole with counter A (segments 1, 2, 6: frames 360 down to 1, and 120 minus those),
// and its body alone as the mapped object with counters A, B and C, which run from about
// -3,100 to 2,200. The camera and the body are keyed over all of that; the ring and the lobes,
// drawn only with the whole scene, over the frames that counter A brings.

const Span kAmorpWhole = {-260, 380};
const Span kAmorpBody = {-3120, 2220};

float bodyRadius(float lon, float lat) {
    return 100.0f * (1 + 0.18f * std::sin(3 * lon + 0.5f) * std::cos(lat) + 0.12f * std::sin(5 * lat + 1) +
                    0.06f * std::sin(7 * lon) * std::cos(2 * lat));
}

// Direction of lobe i from the middle of the body.
Vec lobeDirection(int i) {
    const Vec dirs[] = {{1, 0.2f, 0.3f}, {-0.6f, 0.9f, -0.2f}, {-0.5f, -0.8f, 0.5f}, {0.3f, -0.4f, -1}, {0.1f, 0.6f, 1}};
    return normalized(dirs[i]);
}

SceneFiles buildAmorp() {
    SceneFiles s;
    s.stem = "amorp";
    s.mesh.materials = {material(150, 80, 120, "membrane.tga"), material(60, 120, 150, "spore.tga"),
                        material(220, 140, 70)};
    s.mesh.cameraCount = 1;
    s.mesh.lightCount = 1;
    setRange(s.anim, 0, 360);

    // A ring that wraps the body and twists with it.
    MeshBuilder ring;
    addTorus(ring, 32, 10, 150, 12, true);
    s.mesh.objects.push_back(ring.toObject("ring", 0, true));
    s.anim.tracks.push_back(moving("ring", kAmorpWhole, [](int f) {
        return Pose::scaling(1 + 0.25f * std::sin(cycle(f)), 1 + 0.25f * std::sin(cycle(f) + 2.1f),
                             1 + 0.8f * std::sin(cycle(f, 2) + 1))
            .then(Pose::rotation({0.4f, 0.3f, 1}, cycle(f)))
            .then(Pose::rotation({1, 0, 0}, 0.9f + 0.5f * std::sin(cycle(f))));
    }));

    // The body: the mapped object, closed, smooth, with its own texture coordinates. It
    // stretches and squeezes on three axes at once, turning, so its outline never settles.
    MeshBuilder body;
    addSphere(body, 22, 22, true, bodyRadius);
    s.mesh.objects.push_back(body.toObject("body", 0, true));
    s.anim.tracks.push_back(moving("body", kAmorpBody, [](int f) {
        float a = cycle(f), b = cycle(f, 2), c = cycle(f, 3);
        return Pose::scaling(1 + 0.3f * std::sin(a) + 0.1f * std::sin(c + 1), 1 + 0.3f * std::sin(a + 2.1f) + 0.1f * std::sin(b),
                             1 + 0.35f * std::sin(a + 4.2f) + 0.12f * std::cos(c))
            .then(Pose::rotation({0, 0, 1}, a))
            .then(Pose::rotation({1, 0.5f, 0}, 0.5f * std::sin(b)));
    }));

    // Lobes that swell out of the body and sink back into it, each on its own beat.
    for (int i = 0; i < 5; ++i) {
        MeshBuilder lobe;
        addIcosphere(lobe, {}, 38, 1, i != 4);
        std::string name = "lobe" + std::to_string(i + 1);
        s.mesh.objects.push_back(lobe.toObject(name, int16_t(i == 4 ? 2 : 1), true));
        s.anim.tracks.push_back(moving(name, kAmorpWhole, [i](int f) {
            float beat = 0.5f + 0.5f * std::sin(cycle(f, float(1 + i % 3)) + float(i) * 1.7f);
            Vec dir = lobeDirection(i);
            float stretch = 1 + 0.9f * beat;
            // Stretched along its way out: a drop leaving the body.
            Pose shape = Pose::scaling(0.6f + 0.5f * beat, 0.6f + 0.5f * beat, stretch);
            Vec up{0, 0, 1};
            Vec axis = cross(up, dir);
            float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot(up, dir))));
            Pose aim = length(axis) > 1e-4f ? Pose::rotation(axis, angle) : Pose();
            return shape.then(aim)
                .then(Pose::translate(dir * (50 + 120 * beat)))
                .then(Pose::rotation({0, 0, 1}, cycle(f)));
        }));
    }

    // The camera sways around the body close enough that it fills a good part of the picture
    // (its light spread wide and dim, so that its edges and its jumps change little), and
    // looks past it to either side in turn: the body drifts across the screen,
    // away from the middle where the tunnel's far end and the ribbons' column lie.
    auto swayAngle = [](int f) { return -1.2f + 0.7f * std::sin(cycle(f)) + 0.2f * std::sin(cycle(f, 3)); };
    s.anim.cameras.push_back(camera(
        kAmorpBody,
        [swayAngle](int f) {
            float a = swayAngle(f);
            return Vec{370 * std::cos(a), 370 * std::sin(a), 110 + 80 * std::sin(cycle(f, 2))};
        },
        [swayAngle](int f) {
            float a = swayAngle(f), side = 110 * std::sin(cycle(f) + 0.8f);
            return Vec{-std::sin(a) * side, std::cos(a) * side, 10 * std::cos(cycle(f))};
        }));
    s.anim.lights.push_back(light({300, -300, 400}));
    return s;
}

// ---- atunne: a ribbed tunnel flown through by both cameras ---------------------------------
//
// The tunnel repeats every kTunnelPeriod units along its length, so a camera that flies past
// one period jumps back by a period without a visible cut; the mesh holds one period and what
// a camera sees ahead of it. Both cameras are keyed over every frame that counters A and B
// bring (about -2,200 to 3,100). Camera 0 flies deeper as the frame number falls (counter B
// falls in most segments that look through it); camera 1 flies deeper as the frame number
// moves away from 0 either way (it falls in segments 4, 6 and 7, and climbs from 0 for the
// whole of the last segment). Both cover one period in 360 frames, so counter A's wrap does
// not show either. A rib passing a point of the screen lights it and lets it go dark again:
// two changes of light. With six ribs a period that happens once a second at 60 frames per
// second in each of the two views that several segments lay over one another; with twelve,
// the ribs alone came close to the three flashes a second that are safe to show.

const Span kTunnelKeys = {-2220, 3120};
const float kTunnelPeriod = 720;
const float kTunnelRadius = 120;
const int kRingsPerPeriod = 6;  // a rib every 120 units
const int kTunnelSides = 14;
const int kFirstRing = -1, kLastRing = 28;  // the mesh reaches 2,640 units past a period

Vec tunnelCentre(float s) {
    float a = 2 * kPi * s / kTunnelPeriod;
    return {70 * std::sin(a), s, 45 * std::sin(2 * a + 1)};
}

// The frame of the tunnel at s: the tangent and two normals across it.
void tunnelFrame(float s, Vec& tangent, Vec& across, Vec& up) {
    tangent = normalized(tunnelCentre(s + 1) - tunnelCentre(s - 1));
    across = normalized(cross(tangent, {0, 0, 1}));
    up = cross(across, tangent);
}

// s folded into the first period.
float foldIntoPeriod(float s) {
    float folded = std::fmod(s, kTunnelPeriod);
    return folded < 0 ? folded + kTunnelPeriod : folded;
}

SceneFiles buildAtunne() {
    SceneFiles s;
    s.stem = "atunne";
    s.mesh.materials = {material(90, 110, 140, "conduit.tga"), material(60, 140, 190), material(240, 150, 70)};
    s.mesh.cameraCount = 2;
    s.mesh.lightCount = 1;
    setRange(s.anim, kTunnelKeys.first, 0);

    // Ribs: lengths of tube with dark gaps between them, so the depth reads as rings that come
    // at the viewer; wide ribs and narrow gaps, so the walls lay down light in most places. Each rib is turned a little further than the one before (a whole
    // side per period, so the pattern repeats), which gives the flight a slow twist. Walls
    // face inward. Four objects of consecutive ribs.
    const int parts = 4;
    const int ribsPerPart = (kLastRing - kFirstRing + parts) / parts;
    for (int part = 0; part < parts; ++part) {
        MeshBuilder tube;
        int from = kFirstRing + part * ribsPerPart, to = std::min(kLastRing, from + ribsPerPart - 1);
        for (int k = from; k <= to; ++k) {
            float s0 = float(k) * kTunnelPeriod / kRingsPerPeriod, s1 = s0 + 0.7f * kTunnelPeriod / kRingsPerPeriod;
            int phase = ((k % kRingsPerPeriod) + kRingsPerPeriod) % kRingsPerPeriod;
            float twist = 2 * kPi / kTunnelSides * float(phase) / kRingsPerPeriod;
            int base = int(tube.vertices().size());
            for (float sAt : {s0, s1}) {
                Vec t, n, b;
                tunnelFrame(sAt, t, n, b);
                for (int j = 0; j < kTunnelSides; ++j) {
                    float a = 2 * kPi * float(j) / float(kTunnelSides) + twist;
                    tube.addVertex(tunnelCentre(sAt) + (n * std::cos(a) + b * std::sin(a)) * kTunnelRadius);
                }
            }
            for (int j = 0; j < kTunnelSides; ++j) {
                int jn = (j + 1) % kTunnelSides;
                float u0 = float(j) / kTunnelSides, u1 = float(j + 1) / kTunnelSides;
                int ta = tube.addTexVertex(u0, 0), tb = tube.addTexVertex(u1, 0);
                int tc = tube.addTexVertex(u1, 1), td = tube.addTexVertex(u0, 1);
                tube.addQuad(base + j, base + jn, base + kTunnelSides + jn, base + kTunnelSides + j, ta, tb, tc, td);
            }
        }
        std::string name = "tube" + std::to_string(part + 1);
        s.mesh.objects.push_back(tube.toObject(name, 0, false));
        s.anim.tracks.push_back(still(name));
    }
    // Beacons near the wall, two per period, in their material colour.
    MeshBuilder beacons;
    for (int k = 0; float(k) * kTunnelPeriod / 2 < float(kLastRing) * kTunnelPeriod / kRingsPerPeriod; ++k) {
        float sAt = float(k) * kTunnelPeriod / 2 + 30;
        Vec t, n, b;
        tunnelFrame(sAt, t, n, b);
        float a = k % 2 ? 0.7f : 3.8f;
        Vec at = tunnelCentre(sAt) + (n * std::cos(a) + b * std::sin(a)) * (kTunnelRadius * 0.7f);
        addIcosphere(beacons, at, 9, 0, false);
    }
    s.mesh.objects.push_back(beacons.toObject("beacons", 2, false));
    s.anim.tracks.push_back(still("beacons"));

    // Camera 0: down the middle, swaying a little, looking ahead along the bends.
    auto flight0 = [](int f) { return foldIntoPeriod(-2.0f * float(f)); };
    s.anim.cameras.push_back(camera(
        kTunnelKeys,
        [flight0](int f) {
            Vec t, n, b;
            tunnelFrame(flight0(f), t, n, b);
            return tunnelCentre(flight0(f)) + n * (25 * std::cos(cycle(f))) + b * (20 * std::sin(cycle(f)));
        },
        [flight0](int f) { return tunnelCentre(flight0(f) + 320); }));
    // Camera 1: close to the wall, circling the middle once a cycle, looking ahead across it (a
    // faster turn swept the ribs and seams across the screen many times a second).
    auto flight1 = [](int f) { return foldIntoPeriod(2.0f * float(std::abs(f))); };
    s.anim.cameras.push_back(camera(
        kTunnelKeys,
        [flight1](int f) {
            Vec t, n, b;
            tunnelFrame(flight1(f), t, n, b);
            float a = cycle(f);
            return tunnelCentre(flight1(f)) + (n * std::cos(a) + b * std::sin(a)) * 60;
        },
        [flight1](int f) {
            Vec t, n, b;
            tunnelFrame(flight1(f) + 260, t, n, b);
            float a = cycle(f) + kPi;
            return tunnelCentre(flight1(f) + 260) + (n * std::cos(a) + b * std::sin(a)) * 30;
        }));
    s.anim.lights.push_back(light({0, 1500, 300}));
    return s;
}

// ---- cubes: a field of solid shapes that turns and bursts ----------------------------------
//
// Drawn with counter B falling from 0 (segments 1 and 6), counter A wrapping down through
// 360..1 (segment 3) and A held at 0 (segment 11). Time runs as the frame number falls: every
// 360 frames the field gathers, turns, bursts apart and gathers again.

const Span kCubesKeys = {-1140, 380};
const int kShapesX = 6, kShapesY = 5;

// 0 while the field is gathered, 1 at the height of the burst.
float burst(int f) {
    float q = std::fmod(-float(f), kCycle) / kCycle;
    if (q < 0) q += 1;
    return smoothstep(0.55f, 0.62f, q) * (1 - smoothstep(0.66f, 0.95f, q));
}

SceneFiles buildCubes() {
    SceneFiles s;
    s.stem = "cubes";
    qzt::MaterialDesc enamel = material(80, 60, 140);
    enamel.subMaterials = {material(190, 60, 120), material(60, 130, 200), material(200, 150, 60), material(90, 190, 120)};
    s.mesh.materials = {material(110, 110, 130, "plate.tga"), enamel};
    s.mesh.cameraCount = 1;
    s.mesh.lightCount = 1;
    setRange(s.anim, kCubesKeys.first, kCubesKeys.last);
    Random rng(3001);
    int index = 0;
    for (int y = 0; y < kShapesY; ++y)
        for (int x = 0; x < kShapesX; ++x, ++index) {
            std::string name = "shape" + std::to_string(index);
            // One shape in its material colour, the others carry the projected picture.
            bool textured = index != 14;
            MeshBuilder shape;
            if (index % 3 == 2) {
                addIcosphere(shape, {}, 40, 0, textured);
                shape.transformVertices(Pose::scaling(1, 1, 1.5f));
            } else {
                addCube(shape, {}, 56, textured, int8_t(index % 4));
            }
            s.mesh.objects.push_back(shape.toObject(name, int16_t(textured ? 0 : 1), false));

            // A wavy sheet of shapes, every other row shifted half a step.
            Vec home{(float(x) - 2.5f + (y % 2 ? 0.25f : -0.25f)) * 118, (float(y) - 2) * 118,
                     40 * std::sin(float(x) * 1.3f + float(y))};
            Vec away = normalized(home + Vec{rng.range(-40, 40), rng.range(-40, 40), rng.range(-120, 120)});
            Vec spinAxis = normalized({rng.range(-1, 1), rng.range(-1, 1), rng.range(0.2f, 1)});
            float spins = float(1 + index % 2);  // whole turns per cycle
            float phase = rng.range(0, 2 * kPi);
            s.anim.tracks.push_back(moving(name, kCubesKeys, [=](int f) {
                float b = burst(f);
                Vec at = home * (1 + 0.5f * b) + away * (200 * b) + Vec{0, 0, 18 * std::sin(cycle(f, 2) + phase)};
                at = Pose::rotation({0, 0, 1}, -cycle(f)).apply(at);
                float scale = 1 + 0.12f * std::sin(cycle(f, 3) + phase) + 0.3f * b;
                return Pose::scaling(scale, scale, scale)
                    .then(Pose::rotation(spinAxis, -cycle(f, spins) + 2 * kPi * b))
                    .then(Pose::translate(at));
            }));
        }
    s.anim.cameras.push_back(camera(
        kCubesKeys,
        [](int f) {
            float a = -kPi / 2 + 0.35f * std::sin(cycle(f));
            return Vec{600 * std::cos(a), 600 * std::sin(a), 320 + 60 * std::sin(cycle(f, 2))};
        },
        [](int f) { return Vec{0, 0, -30 + 20 * std::sin(cycle(f))}; }));
    s.anim.lights.push_back(light({-400, -200, 600}));
    return s;
}

// ---- flow: bands streaming round a column ---------------------------------------------------
//
// Helical bands that turn about the column's axis: a turning helix seems to stream along its
// length. Drawn with counter C climbing from 0 (segment 5, and twenty frames behind it), and
// with counter A (segments 7 to 11: falling from 360, wrapping, set to 0 and climbing from
// there in the late segments).

const Span kFlowKeys = {-40, 460};
const int kRibbons = 7;
const int kRibbonSegments = 48;

SceneFiles buildFlow() {
    SceneFiles s;
    s.stem = "flow";
    s.mesh.materials = {material(200, 200, 220, "silk.tga"), material(50, 170, 180), material(180, 60, 170)};
    s.mesh.cameraCount = 1;
    s.mesh.lightCount = 1;
    setRange(s.anim, 0, 360);
    for (int k = 0; k < kRibbons; ++k) {
        bool textured = k != kRibbons - 1;
        MeshBuilder ribbon;
        float radius = 90 + 28 * float(k);
        float turns = (k % 2 ? 0.9f : 1.2f);
        for (int i = 0; i <= kRibbonSegments; ++i) {
            float t = float(i) / kRibbonSegments;
            float angle = t * 2 * kPi * turns + float(k) * 1.1f;
            float r = radius * (1 + 0.25f * std::sin(2 * kPi * t * 2 + float(k)));
            Vec centre{r * std::cos(angle), r * std::sin(angle), -340 + 680 * t};
            Vec outward{std::cos(angle), std::sin(angle), 0};
            Vec along{-std::sin(angle), std::cos(angle), 0};
            // The band stands across its path, tilted, and narrows at its ends.
            float width = 70 * std::sin(kPi * (0.08f + 0.84f * t));
            Vec side = (outward * 0.35f + Vec{0, 0, 1} * 0.9f + along * 0.2f) * width;
            ribbon.addVertex(centre - side);
            ribbon.addVertex(centre + side);
        }
        for (int i = 0; i < kRibbonSegments; ++i) {
            int a = 2 * i, b = 2 * i + 1, c = 2 * i + 3, d = 2 * i + 2;
            int ta = 0, tb = 0, tc = 0, td = 0;
            if (textured) {
                float v0 = float(i) / kRibbonSegments, v1 = float(i + 1) / kRibbonSegments;
                ta = ribbon.addTexVertex(0, v0);
                tb = ribbon.addTexVertex(1, v0);
                tc = ribbon.addTexVertex(1, v1);
                td = ribbon.addTexVertex(0, v1);
            }
            // Both sides of the band are drawn: one quad for each winding.
            ribbon.addQuad(a, b, c, d, ta, tb, tc, td);
            ribbon.addQuad(a, d, c, b, ta, td, tc, tb);
        }
        std::string name = "ribbon" + std::to_string(k + 1);
        s.mesh.objects.push_back(ribbon.toObject(name, int16_t(textured ? 0 : 1 + (k / 2) % 2), false));
        // One turn per cycle, every third band the other way round: a faster turn sent the bands
        // past a point of the screen more often than the eye can safely take.
        float spins = k % 3 == 2 ? -1.0f : 1.0f;
        s.anim.tracks.push_back(moving(name, kFlowKeys, [k, spins](int f) {
            float breathe = 1 + 0.1f * std::sin(cycle(f, 2) + float(k));
            return Pose::scaling(breathe, breathe, 1 + 0.08f * std::cos(cycle(f) + float(k)))
                .then(Pose::rotation({0, 0, 1}, cycle(f, spins)))
                .then(Pose::translate({0, 0, 20 * std::sin(cycle(f, 3) + float(k))}));
        }));
    }
    // The camera swings round the column and looks a little past it, to the side away from
    // the body of amorp, with which the column shares most of its segments.
    auto swingAngle = [](int f) { return -kPi / 2 + 0.4f * std::sin(cycle(f)); };
    s.anim.cameras.push_back(camera(
        kFlowKeys,
        [swingAngle](int f) {
            float a = swingAngle(f);
            return Vec{860 * std::cos(a), 860 * std::sin(a), 190 * std::sin(cycle(f, 2))};
        },
        [swingAngle](int f) {
            float a = swingAngle(f), side = -70 * std::sin(cycle(f) + 0.8f);
            return Vec{-std::sin(a) * side, std::cos(a) * side, 50 * std::sin(cycle(f, 3))};
        }));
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
