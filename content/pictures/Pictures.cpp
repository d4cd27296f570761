// The show's pictures. Everything is added on screen (additive blending), up to several layers
// per frame, so all but the flash and the masks are kept dark: black is "nothing added".
#include "content/pictures/Pictures.h"

#include "content/common/Font.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const float kPi = 3.14159265358979f;

// Where the light goes, and in what colour. The show has its palettes by part of the story: the
// dusk of segments 1 and 2 and the embers of the end (9 to 11) are rose, the night between is
// blue-violet with a sea green of its own.
// - Perceived brightness is mostly green (relative luminance is 0.2126 R + 0.7152 G + 0.0722 B
//   of linear values), and flashing is measured on it. The pictures that lie under the whole
//   show (the eye, three times over in the wobbling layers) and the ones the scenes wear
//   (cells, paving, eye) carry their light in blue and red instead: they still light the
//   screen, while a shape or rib that comes and goes changes a point's luminance far less.
// - Layers are added in sRGB, so a bright still ground makes whatever flickers over it change
//   the luminance more, in the channels the ground lights. Colour other than blue and red
//   therefore lies on what stands still: the ember band's floor, the band's glow and streaks
//   and the emblem's sea (their rows never move, however the pictures scroll), and the tints
//   of the two masks, which take blue and green out of the frame under them and so lower the
//   ground. Green on what moves (the walls, the bodies, the random backdrop) has flashed every
//   time it was tried.
// - The sea green reads where it lies over a dim ground, so it is dim: a little green over
//   the blue-violet already turns a point cyan.
// - Warm colours keep enough blue or green that no point turns saturated red (red above 80% of
//   R + G + B, linear), whose flicker counts as a red flash at any brightness.
// Each painter multiplies its finished picture by its balance.
const Colour kEyeLight = {0.95f, 0.42f, 1.6f};
const Colour kPavingLight = {0.9f, 0.5f, 1.45f};
const Colour kCellsLight = {0.95f, 0.9f, 1.1f};
const Colour kBandLight = {1.0f, 0.55f, 0.3f};
// Deep sea green in the eye's broad light, in place of the violet where it lies: green is the
// brightest of the three, so it comes this dim.
const Colour kSeaLight = {0.0f, 0.2f, 0.14f};
// The night's sea under the emblem: even along every row, strongest low in the picture.
const Colour kSeaFloor = {0.0f, 0.3f, 0.1f};
// The dusk: a rose glow under the band's title, still however the band scrolls.
const Colour kBandGlow = {0.3f, 0.06f, 0.12f};
// The sea green of the band's lower rows, where the credits rush past in green streaks.
const Colour kBandSea = {0.0f, 0.16f, 0.08f};
// The credits' colour: a row's streak spreads its letters' light along the whole row, so it is
// set far above full scale to come out as a line of sea green.
const Colour kCreditsLight = {0.5f, 6.0f, 2.4f};
// The rose floor of the ember band, still wherever it is drawn whole (segments 1, 2 and 8 to 11).
const Colour kEmberFloor = {0.18f, 0.06f, 0.065f};
// The masks' tints: the title's mask turns the dusk gold, the emblem's the end to embers.
const Colour kDuskTint = {1.0f, 0.93f, 0.76f};
const Colour kEmberTint = {0.95f, 0.5f, 0.38f};

// Glowing copy: the picture plus a blurred, brightened version of itself.
void addGlow(Image& image, int radius, float strength) {
    Image glow = image;
    glow.blur(radius);
    image.addImage(glow, strength);
}

// A field of small stars of random brightness.
void addStars(Image& image, uint64_t seed, int count, float brightness) {
    Random rng(seed);
    for (int i = 0; i < count; ++i) {
        int x = rng.below(image.width()), y = rng.below(image.height());
        float b = brightness * std::pow(rng.uniform(), 3.0f);
        Colour tint = mix(Colour{0.7f, 0.8f, 1.0f}, Colour{1.0f, 0.85f, 0.8f}, rng.uniform());
        image.add(x, y, tint * b);
        image.add(x + 1, y, tint * (b * 0.3f));
        image.add(x - 1, y, tint * (b * 0.3f));
        image.add(x, y + 1, tint * (b * 0.3f));
        image.add(x, y - 1, tint * (b * 0.3f));
    }
}

// Dark violet and blue clouds, tileable, 0..1 before scaling.
void paintNebula(Image& image, uint32_t seed, Colour deep, Colour bright, float level) {
    int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = float(x) / float(w) * 4, v = float(y) / float(h) * 4;
            float warp = tileFbm(u + 0.5f, v + 1.5f, 4, 3, seed + 9) * 2.0f;
            float n = tileFbm(u + warp, v + warp * 0.7f, 4, 5, seed);
            float d = tileFbm(u * 2, v * 2, 8, 3, seed + 33);
            float cloud = std::pow(smoothstep(0.35f, 0.8f, n), 1.5f);
            Colour c = mix(deep, bright, smoothstep(0.4f, 0.9f, d * n * 1.6f));
            image.set(x, y, c * (cloud * level));
        }
}

// A soft round glow of radius r (pixels) at (cx, cy).
void addBlob(Image& image, float cx, float cy, float r, Colour c) {
    int x0 = int(cx - 3 * r), x1 = int(cx + 3 * r), y0 = int(cy - 3 * r), y1 = int(cy + 3 * r);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(float(x) - cx, float(y) - cy) / r;
            image.add(x, y, c * std::exp(-d * d));
        }
}

// A four-pointed flare: the evening star.
void addStarFlare(Image& image, float cx, float cy, float size, Colour c) {
    addBlob(image, cx, cy, size * 0.08f, c * 2.0f);
    addBlob(image, cx, cy, size * 0.3f, c * 0.25f);
    int n = int(size * 2);
    for (int i = -n; i <= n; ++i) {
        float t = std::fabs(float(i)) / float(n);
        float k = std::pow(1 - t, 3.0f) * 0.9f;
        for (int j = -1; j <= 1; ++j) {
            float kj = j == 0 ? k : k * 0.35f;
            image.add(int(cx) + i, int(cy) + j, c * kj);
            image.add(int(cx) + j, int(cy) + i, c * kj);
        }
    }
}

// The planet limb: a thin bright arc of a large circle whose centre lies below the picture.
void addHorizon(Image& image, float cx, float cy, float radius, Colour rim, Colour body) {
    int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float d = std::hypot(float(x) - cx, float(y) - cy) - radius;
            Colour add = rim * std::exp(-(d * d) / 6.0f) + rim * (0.35f * std::exp(-std::fabs(d) / 18.0f));
            if (d < 0) add = add + body * (0.5f + 0.5f * tileFbm(float(x) / 64, float(y) / 64, 8, 4, 71));
            image.add(x, y, add);
        }
}

// Ring of width `width` pixels at radius r around (cx, cy), its brightness from `shade(angle)`.
template <typename Shade>
void addRing(Image& image, float cx, float cy, float r, float width, Shade shade) {
    int x0 = int(cx - r - 3 * width), x1 = int(cx + r + 3 * width);
    int y0 = int(cy - r - 3 * width), y1 = int(cy + r + 3 * width);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = float(x) - cx, dy = float(y) - cy;
            float d = std::sqrt(dx * dx + dy * dy) - r;
            float k = 1 - smoothstep(width * 0.5f - 0.75f, width * 0.5f + 0.75f, std::fabs(d));
            if (k > 0) image.add(x, y, shade(std::atan2(dy, dx)) * k);
        }
}

// A line from (x0, y0) to (x1, y1) of the given width, antialiased.
void addLine(Image& image, float x0, float y0, float x1, float y1, float width, Colour c) {
    float minX = std::fmin(x0, x1) - width - 2, maxX = std::fmax(x0, x1) + width + 2;
    float minY = std::fmin(y0, y1) - width - 2, maxY = std::fmax(y0, y1) + width + 2;
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = int(minY); y <= int(maxY); ++y)
        for (int x = int(minX); x <= int(maxX); ++x) {
            float px = float(x) - x0, py = float(y) - y0;
            float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
            float d = std::hypot(px - t * dx, py - t * dy);
            float k = 1 - smoothstep(width * 0.5f - 0.75f, width * 0.5f + 0.75f, d);
            if (k > 0) image.add(x, y, c * k);
        }
}

// The emblem's fourteen circuit traces: where each leaves the ring (radius r0 around the
// middle) and where it ends in a round pad (radius r1), in pixels of a size x size picture.
struct Trace {
    float angle, r0, r1;
    float x(float r, int size) const { return float(size) / 2 + std::cos(angle) * r; }
    float y(float r, int size) const { return float(size) / 2 + std::sin(angle) * r; }
};

std::vector<Trace> emblemTraces(int size) {
    const float r = float(size) * 0.28f;
    std::vector<Trace> traces;
    Random rng(1144);
    for (int i = 0; i < 14; ++i) {
        float a = float(i) / 14 * 2 * kPi + rng.range(-0.1f, 0.1f);
        traces.push_back({a, r * 1.2f, r * rng.range(1.45f, 1.7f)});
    }
    return traces;
}

// The emblem of q: a thick broken ring with a tail, and circuit traces leaving it.
// Paints coverage 0..1 in every channel; callers colour it.
Image emblemShape(int size) {
    Image shape(size, size);
    float c = float(size) / 2, r = float(size) * 0.28f;
    Colour one{1, 1, 1};
    addRing(shape, c, c, r, float(size) * 0.07f, [&](float a) {
        // Gaps at four angles give the ring its broken, rune-like look.
        float gap = std::fabs(std::sin(a * 2 + 0.4f));
        return one * smoothstep(0.12f, 0.2f, gap);
    });
    addRing(shape, c, c, r * 0.62f, float(size) * 0.018f, [&](float) { return one; });
    addLine(shape, c + r * 0.35f, c + r * 0.35f, c + r * 1.25f, c + r * 1.25f, float(size) * 0.065f, one);
    for (const Trace& t : emblemTraces(size)) {
        addLine(shape, t.x(t.r0, size), t.y(t.r0, size), t.x(t.r1, size), t.y(t.r1, size), 2.5f, one);
        addBlob(shape, t.x(t.r1, size), t.y(t.r1, size), 4.0f, one * 0.9f);
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour p = shape.get(x, y);
            float v = clamp01(p.r);
            shape.set(x, y, {v, v, v});
        }
    return shape;
}

}  // namespace

Lettering titleLettering(int size) {
    float k = float(size) / 512;
    TextStyle style;
    style.height = 36 * k;
    style.widthScale = 0.85f;
    return {"Tarnquil : Vesperine", 0.5f * float(size), 0.48f * float(size), style};
}

Image paintTitle(int size, const Typeface& face) {
    Image image(size, size);
    paintNebula(image, 101, {0.10f, 0.03f, 0.22f}, {0.45f, 0.15f, 0.45f}, 0.55f);
    addStars(image, 1010, size * size / 300, 0.8f);
    float k = float(size) / 512;
    addHorizon(image, 0.5f * float(size), 2.35f * float(size), 1.6f * float(size), {0.9f, 0.45f, 0.25f},
               {0.02f, 0.01f, 0.04f});
    addStarFlare(image, 0.74f * float(size), 0.22f * float(size), 40 * k, {1.0f, 0.9f, 0.75f});
    Image text(size, size);
    const Lettering title = titleLettering(size);
    face.drawCentred(text, title.text, title.centreX, title.top, title.style, {1.0f, 0.9f, 1.0f});
    Image glow = text;
    glow.blur(int(6 * k) + 1);
    image.addImage(glow, 2.2f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour g = glow.get(x, y);
            image.set(x, y, image.get(x, y) * (1 - clamp01(g.r * 1.5f)));  // darken behind the words
        }
    // The random flashes add this picture at a seventh of its strength over whatever the frame
    // holds: the words are a soft glow, never white, so that their coming and going stays far
    // below a flash; only the small evening star is bright.
    image.addImage(glow, 0.2f);
    image.addImage(text, 0.25f);
    return image;
}

// The base layer of every frame, drawn full screen at 0.7 and flashed brighter at random (up
// to 1.5 times more, in most frames): a dark evening sky, a faint glow low down, thin cloud
// and a few faint stars, so that whatever is added over it stands out. It stays dark enough
// that the random flashes change no point of the frame by a flash's step.
Image paintBackdrop() {
    const int size = 512;
    Image image(size, size);
    Image cloud(size, size);
    paintNebula(cloud, 102, {0.03f, 0.03f, 0.09f}, {0.10f, 0.06f, 0.16f}, 0.9f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float v = float(y) / float(size);
            Colour sky = mix(Colour{0.012f, 0.01f, 0.035f}, Colour{0.03f, 0.035f, 0.07f}, v);
            // The last light of the evening, a soft band low in the picture.
            float band = std::exp(-std::pow((v - 0.78f) / 0.12f, 2.0f));
            Colour glow = Colour{0.06f, 0.035f, 0.05f} * band;
            image.set(x, y, sky + glow + cloud.get(x, y) * 0.3f);
        }
    addStars(image, 1020, 220, 0.25f);
    image.multiply(0.35f);
    return image;
}

// Cells of a living surface: soft membranes round dim rose plasma, its green left out. The body of amorp wears it on
// its own texture coordinates, and the whole scene projected, so it must read at a glance at
// half strength over the backdrop. The body turns and swells, and is often drawn twice at
// different frames, so the cells pass over every point of the screen: few, large cells and
// membranes only a little brighter than the plasma, so that a membrane passing by never
// changes a point's light by a flash's step.
Image paintCells() {
    Image image(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = float(x) / 256 * 4, v = float(y) / 256 * 4;
            float wobble = tileFbm(u * 0.5f, v * 0.5f, 2, 3, 111) - 0.5f;
            float n1, n2;
            tileCells(u + wobble, v + wobble, 4, 1111, n1, n2);
            float wall = 1 - smoothstep(0.0f, 0.35f, n2 - n1);
            float inside = smoothstep(0.7f, 0.0f, n1);
            float grain = tileFbm(u, v, 4, 2, 1112);
            Colour membrane = Colour{0.16f, 0.06f, 0.1f} * wall;
            Colour plasma = mix(Colour{0.56f, 0.05f, 0.32f}, Colour{0.68f, 0.08f, 0.38f}, inside) * (0.7f + 0.2f * grain);
            image.set(x, y, membrane + plasma * (1 - 0.5f * wall));
        }
    image.blur(2);
    image.multiply(kCellsLight);
    return image;
}

// Panels with glowing seams: the walls of the tunnel and the faces of the shapes, seen at
// half strength. The seams give the flight its rhythm when they stretch down the tunnel; the
// walls rush past the camera, so the seams are soft and only a little brighter than the
// panels (a bright seam crossing a point many times a second would flash).
Image paintPaving() {
    Image image(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = float(x) / 256 * 4, v = float(y) / 256 * 4;
            float n1, n2;
            tileCells(u, v, 4, 1120, n1, n2);
            float joint = smoothstep(0.02f, 0.2f, n2 - n1);  // 0 in the seams
            float stone = tileFbm(u * 2, v * 2, 8, 3, 1121);
            float tint = tileNoise(u * 1.5f, v * 1.5f, 6, 1123);
            Colour base = mix(Colour{0.45f, 0.55f, 0.85f}, Colour{0.85f, 0.65f, 0.45f}, tint);
            float level = joint * (0.24f + 0.16f * stone);
            Colour seam = Colour{0.14f, 0.22f, 0.3f} * (1 - joint);
            image.set(x, y, base * level + seam);
        }
    addStars(image, 1124, 40, 0.4f);
    image.blur(1);
    image.multiply(kPavingLight);
    return image;
}

// The atmosphere of the whole show. Three wobbling layers of it are added to every frame at
// 0.6, stretched, zoomed, mirrored and sometimes one texel wide, and it is the picture that
// the ribbons, the tunnel and the shapes wear in many passes, repeated every 128 units. So:
// a low haze of varied colour, broad soft light, and sparse faint threads and sparks that
// catch the eye on the geometry and stay thin when stretched (bright ones, sampled anew as
// the layers wobble, glittered on and off). No single motif.
Image paintEye() {
    const int size = 512;
    Image haze(size, size), detail(size, size), sea(size, size);
    paintNebula(haze, 113, {0.025f, 0.03f, 0.08f}, {0.08f, 0.05f, 0.14f}, 1.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size) * 4, v = float(y) / float(size) * 4;
            // Broad soft light, sea green in places, rose in others.
            float l1 = tileFbm(u * 0.5f, v * 0.5f, 2, 3, 1133), l2 = tileFbm(u * 0.5f + 7, v * 0.5f, 2, 3, 1134);
            haze.add(x, y, Colour{0.22f, 0.08f, 0.16f} * smoothstep(0.45f, 0.8f, l2));
            sea.set(x, y, kSeaLight * smoothstep(0.35f, 0.75f, l1));
            // Threads: thin contours of a warped noise, shown only where a second noise lets
            // them through, so they stay sparse.
            float warp = tileFbm(u + 3, v + 1, 4, 3, 1135);
            float field = tileFbm(u + warp, v - warp, 4, 4, 1136);
            float thread = 1 - smoothstep(0.0f, 0.016f, std::fabs(field - 0.5f));
            float gate = smoothstep(0.46f, 0.64f, tileFbm(u * 0.7f + 2, v * 0.7f, 4, 2, 1137));
            Colour threadColour = mix(Colour{0.55f, 0.8f, 1.0f}, Colour{1.0f, 0.7f, 0.85f}, l2);
            detail.set(x, y, threadColour * (0.3f * thread * gate));
        }
    Image hazeGlow = haze, detailGlow = detail;
    hazeGlow.blur(5);
    detailGlow.blur(5);
    haze.addImage(hazeGlow, 0.5f);
    detail.addImage(detailGlow, 0.5f);
    addStars(detail, 1138, 160, 0.4f);
    detail.blur(1);
    // The projected passes map a whole line of the screen through the middle of the view onto
    // the picture's first row (and a column onto its first column), whatever the depth: the
    // bright detail fades out near the picture's edges, so those lines show only the haze.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float edge = float(std::min(std::min(x, size - 1 - x), std::min(y, size - 1 - y)));
            haze.add(x, y, detail.get(x, y) * smoothstep(4.0f, 28.0f, edge));
        }
    // Three layers of it lie under everything else, and the eye is most sensitive to a change
    // of bright light: the lower the light these layers lay down, the less the scenes and
    // overlays moving above them change the frame's luminance. So it stays a dim haze.
    haze.multiply(0.7f);
    haze.multiply(kEyeLight);
    sea.blur(5);
    // Where the sea lies the violet gives way to it, so the frame's light changes colour there
    // rather than grows.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float m = clamp01(sea.get(x, y).g / kSeaLight.g);
            haze.set(x, y, haze.get(x, y) * (1 - 0.55f * m) + sea.get(x, y));
        }
    return haze;
}

// The emblem drawn in lines of light: its outline a thin contour over a faint fill and a soft
// halo, white sparks at the ends of its traces. The late segments add it with a random stretch of up to a tenth of the screen
// on every frame, and segments 6 and 8 scroll it to a random place: a broad bright body would
// jump on and off large parts of the screen many times a second, and even a thin line sweeps
// a band as wide as the jitter. So everything in it is dim and smooth but the sparks, and blue:
// over the embers of the late segments a warm or green line would flicker far brighter. Under it
// lies the night's sea, even along every row so that it stands still however the picture
// scrolls, and strongest in the lowest rows: the low sea of segments 3, 6 and 8.
Image paintQ() {
    Image shape = emblemShape(512);
    Image image(512, 512);
    paintNebula(image, 114, {0.03f, 0.03f, 0.1f}, {0.1f, 0.08f, 0.25f}, 0.1f);
    Image soft = shape, glow = shape;
    soft.blur(1);
    glow.blur(12);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float s = shape.get(x, y).r, g = glow.get(x, y).r;
            float contour = 1 - smoothstep(0.0f, 0.35f, std::fabs(soft.get(x, y).r - 0.5f));
            Colour fill = Colour{0.03f, 0.03f, 0.1f} * s;
            Colour line = Colour{0.15f, 0.12f, 0.4f} * contour;
            image.add(x, y, fill + line + Colour{0.02f, 0.02f, 0.07f} * g);
        }
    // The round ends of the traces are the only white in it: a few pixels each.
    for (const Trace& t : emblemTraces(512)) addBlob(image, t.x(t.r1, 512), t.y(t.r1, 512), 1.5f, {1.1f, 1.2f, 1.2f});
    for (int y = 0; y < 512; ++y) {
        float v = float(y) / 512;
        Colour row = kSeaFloor * (0.15f + 0.75f * std::exp(-std::pow((v - 0.85f) / 0.2f, 2.0f)));
        for (int x = 0; x < 512; ++x) image.add(x, y, row);
    }
    return image;
}

// The embers' tint with the emblem a shade darker, so the multiply pass warms the ground of the
// late segments and leaves a faint print of the emblem; only the small round ends of its
// traces are black. The late segments scroll it to a random place
// on every frame, so nothing large in it may be dark.
Image paintQMask() {
    Image shape = emblemShape(512);
    shape.blur(3);
    Image ends(512, 512);
    for (const Trace& t : emblemTraces(512)) addBlob(ends, t.x(t.r1, 512), t.y(t.r1, 512), 2.5f, {1, 1, 1});
    Image image(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float k = (1 - 0.04f * clamp01(shape.get(x, y).r * 1.6f)) * (1 - clamp01(ends.get(x, y).r * 1.5f));
            image.set(x, y, kEmberTint * k);
        }
    return image;
}

namespace {

// The band's lines of text: top row and cap height in the 512 x 256 picture.
struct BandLine {
    const char* text;
    float top;
    float height;
    Colour colour;
};

const BandLine kBandLines[] = {
    {"Tarnquil : Vesperine", 22, 40, {1.0f, 0.8f, 0.55f}},
    {"code, pictures and music by Tarnquil", 96, 21, kCreditsLight},
    {"greetings to all who still make demos", 140, 21, kCreditsLight},
    {"for the party - thanks for watching", 184, 21, kCreditsLight},
};

// The band is about three times as wide as tall on screen but twice as wide in the picture,
// so the glyphs are drawn narrower to look right once stretched.
const float kBandSqueeze = 0.66f;

// The band's text, its first `lines` lines (all of them by default).
Image bandText(const Typeface& face, size_t lines = sizeof kBandLines / sizeof kBandLines[0]) {
    Image text(512, 256);
    for (size_t i = 0; i < lines; ++i) {
        const BandLine& line = kBandLines[i];
        TextStyle style;
        style.height = line.height;
        style.widthScale = kBandSqueeze;
        face.drawCentred(text, line.text, 256, line.top, style, line.colour);
    }
    return text;
}

}  // namespace

// The band is added over the lower part of the frame, scrolled sideways to a new random place
// on every frame (by up to half its width). Whatever varies along a row would jump about the
// screen many times a second, so every row holds one level: the lines of text are smeared
// into streaks of their own colour, as if the credits rushed past, over faint scan lines. The
// title stays legible where its mask stamps it into the frame, which never moves.
Image paintBand(const Typeface& face) {
    Image image(512, 256);
    Image text = bandText(face);
    Image glow = text;
    glow.blur(4);
    text.addImage(glow, 0.8f);
    for (int y = 0; y < 256; ++y) {
        Colour streak;
        for (int x = 0; x < 512; ++x) streak = streak + text.get(x, y);
        streak = streak * (0.5f / 512);
        float scan = 0.6f + 0.4f * std::sin(float(y) * 0.8f);
        float glow = std::exp(-std::pow((float(y) - 60) / 50, 2.0f));
        float sea = std::exp(-std::pow((float(y) - 160) / 60, 2.0f));
        Colour row = (Colour{0.03f, 0.05f, 0.12f} * (0.5f * scan) + streak + kBandGlow * glow) * kBandLight +
                     kBandSea * sea;
        for (int x = 0; x < 512; ++x) image.set(x, y, row);
    }
    // One sharp white rule under the title, the band's brightest line: it lies still however
    // the band scrolls.
    for (int x = 0; x < 512; ++x) {
        image.add(x, 80, {1.0f, 1.0f, 1.0f});
        image.add(x, 79, {0.3f, 0.4f, 0.5f});
        image.add(x, 81, {0.3f, 0.4f, 0.5f});
    }
    return image;
}

// The dusk's gold tint, with the band's title cut out in black (a little bolder than the
// letters), so the multiply pass warms the frame and stamps the title into it as dark type.
Image paintBandMask(const Typeface& face) {
    Image cover = bandText(face, 1);
    cover.blur(1, 2);
    Image image(512, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            Colour c = cover.get(x, y);
            float ink = smoothstep(0.08f, 0.35f, std::fmax(c.r, std::fmax(c.g, c.b)));
            float k = 1 - ink;
            image.set(x, y, kDuskTint * k);
        }
    return image;
}

// The strong graphic of the late segments: a rose floor over the whole picture, a broad band of
// embers across it with a warmer core, and three small sparks. Much of the show draws it scrolled sideways to a
// random place on every frame (the masked pass of the late segments, the band of segment 3),
// so each row keeps one level along its length apart from the sparks: only a row's light,
// never its position along the row, can show where it lands. The late segments add it up to
// three times over the same pixels (the wide quad, the masked pass and the tunnel's squares),
// so the band stays a dim glow that sums without glare. The tunnel turns its squares by two
// degrees a frame, which sweeps any stripe of them across the screen: one band as wide as
// the picture passes a point about once a second, narrow stripes would pass it many times.
Image paintSigil() {
    const int size = 256;
    Image image(size, size);
    const Colour hot{1.0f, 0.5f, 0.3f};
    const struct {
        float centre, width, level;
    } bands[] = {{128, 34, 0.14f}, {128, 9, 0.05f}};
    for (int y = 0; y < size; ++y) {
        Colour row = kEmberFloor;
        for (const auto& band : bands) {
            float d = (float(y) - band.centre) / band.width;
            float k = std::exp(-d * d);
            row = row + hot * (band.level * k);
        }
        for (int x = 0; x < size; ++x) image.set(x, y, row);
    }
    const float c = 128;
    for (int i = 0; i < 3; ++i) {
        float a = float(i) * 2 * kPi / 3 - kPi / 2;
        addBlob(image, c + std::cos(a) * 96, c + std::sin(a) * 96, 2.5f, {1.3f, 1.2f, 1.1f});
        addBlob(image, c + std::cos(a) * 96, c + std::sin(a) * 96, 6, hot * 0.1f);
    }
    return image;
}

Image paintFlash() {
    Image image(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float dx = (float(x) - 127.5f) / 128, dy = (float(y) - 127.5f) / 128;
            float r = std::sqrt(dx * dx + dy * dy);
            float k = 1.0f - 0.2f * smoothstep(0.2f, 1.4f, r);
            image.set(x, y, Colour{0.96f, 0.97f, 1.0f} * k);
        }
    return image;
}

Image paintIce() {
    const int size = 256;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / size * 6, v = float(y) / size * 6;
            float n1, n2;
            tileCells(u, v, 6, 1180, n1, n2);
            float facet = tileNoise(std::floor(u * 3), std::floor(v * 3), 18, 1181);
            float edge = 1 - smoothstep(0.0f, 0.06f, n2 - n1);
            Colour ice = mix(Colour{0.05f, 0.12f, 0.3f}, Colour{0.35f, 0.6f, 0.8f}, facet * (1 - n1));
            image.set(x, y, ice * 0.6f + Colour{0.7f, 0.9f, 1.0f} * edge);
        }
    addStars(image, 1182, 120, 1.0f);
    addGlow(image, 4, 0.5f);
    return image;
}

Image paintDialog(const Typeface& face) {
    const int size = 256;
    Image image(size, size);
    paintNebula(image, 103, {0.10f, 0.03f, 0.22f}, {0.45f, 0.15f, 0.45f}, 0.6f);
    addStars(image, 1030, 260, 0.8f);
    addHorizon(image, 128, 600, 410, {0.9f, 0.45f, 0.25f}, {0.02f, 0.01f, 0.04f});
    addStarFlare(image, 186, 62, 22, {1.0f, 0.9f, 0.75f});
    Image text(size, size);
    TextStyle big;
    big.height = 22;
    big.widthScale = 0.9f;
    TextStyle small = big;
    small.height = 15;
    face.drawCentred(text, "Tarnquil :", 128, 106, small, {0.85f, 0.8f, 1.0f});
    face.drawCentred(text, "Vesperine", 128, 130, big, {1.0f, 0.9f, 1.0f});
    Image glow = text;
    glow.blur(4);
    image.addImage(glow, 1.6f);
    image.addImage(text, 0.95f);
    return image;
}

Image paintIcon(int size) {
    Image image(size, size);
    float s = float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dy = (float(y) + 0.5f) / s;
            image.set(x, y, mix(Colour{0.12f, 0.04f, 0.25f}, Colour{0.02f, 0.01f, 0.06f}, dy));
        }
    addHorizon(image, s / 2, s * 2.2f, s * 1.5f, {0.9f, 0.45f, 0.25f}, {0.02f, 0.01f, 0.04f});
    addBlob(image, s * 0.5f, s * 0.38f, s * 0.07f, {1.5f, 1.35f, 1.1f});
    addBlob(image, s * 0.5f, s * 0.38f, s * 0.22f, {0.35f, 0.28f, 0.25f});
    for (int i = -int(s * 0.4f); i <= int(s * 0.4f); ++i) {
        float k = std::pow(1 - std::fabs(float(i)) / (s * 0.4f), 2.0f);
        image.add(int(s * 0.5f) + i, int(s * 0.38f), Colour{1.0f, 0.9f, 0.75f} * k);
        image.add(int(s * 0.5f), int(s * 0.38f) + i, Colour{1.0f, 0.9f, 0.75f} * k);
    }
    return image;
}
