// The show's texts are set in its typeface at the size they are drawn: a capital's ink is the
// style's height from the row asked for, a line's ink is centred where asked, kerned pairs sit
// closer than their glyphs' advances, and the edges are antialiased; without the face no picture
// is made.
#include "content/pictures/Pictures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The box of the pixels `image` has ink in (0 to the picture's size when it has none).
struct Ink {
    TextBox box{1e9f, 1e9f, -1e9f, -1e9f};
    int inked = 0, partial = 0, solid = 0;
};
Ink inkOf(const Image& image, int size) {
    Ink ink;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float c = image.get(x, y).r;
            if (c < 0.02f) continue;
            ++ink.inked;
            ink.partial += c < 0.9f;
            ink.solid += c >= 0.99f;
            ink.box = {std::min(ink.box.left, float(x)), std::min(ink.box.top, float(y)),
                       std::max(ink.box.right, float(x + 1)), std::max(ink.box.bottom, float(y + 1))};
        }
    return ink;
}

std::unique_ptr<Typeface> openFace() {
    std::string error;
    auto face = Typeface::open(TYPEFACE_FILE, &error);
    EXPECT_TRUE(face) << error;
    return face;
}

TEST(Typeface, ACapitalIsDrawnAtTheStylesHeight) {
    const auto face = openFace();
    ASSERT_TRUE(face);
    const int size = 256;
    for (const float height : {20.0f, 57.5f, 120.0f}) {
        SCOPED_TRACE("height " + std::to_string(height));
        Image image(size, size);
        face->drawCentred(image, "H", 128, 40, TextStyle{height, 1}, {1, 1, 1});
        const Ink ink = inkOf(image, size);
        ASSERT_GT(ink.inked, 0);
        // Within a pixel of the outline's edges, which a light hinting may move.
        EXPECT_NEAR(ink.box.top, 40, 1.0);
        EXPECT_NEAR(ink.box.bottom, 40 + height, 1.0);
        EXPECT_NEAR((ink.box.left + ink.box.right) / 2, 128, 1.5);
    }
}

TEST(Typeface, SetsTheTitleCentredAntialiasedAndKerned) {
    const auto face = openFace();
    ASSERT_TRUE(face);
    const int size = 512;
    const Lettering title = titleLettering(size);
    Image image(size, size);
    face->drawCentred(image, title.text, title.centreX, title.top, title.style, {1, 1, 1});
    const Ink ink = inkOf(image, size);
    ASSERT_GT(ink.inked, 0) << "no ink";

    // Curves and diagonals leave a wide fringe of partly covered pixels round solid stems.
    EXPECT_GT(ink.partial, ink.inked / 5) << ink.partial << " of " << ink.inked;
    EXPECT_GT(ink.solid, ink.inked / 10) << ink.solid << " of " << ink.inked;
    // The capitals' tops on the row asked for; the ink about the centre asked for (the pen's
    // travel is centred, and the title's first and last glyphs overhang it little).
    EXPECT_NEAR(ink.box.top, title.top, 1.0);
    EXPECT_NEAR((ink.box.left + ink.box.right) / 2, title.centreX, 0.02 * (ink.box.right - ink.box.left));

    // Kerning: a pair the face kerns travels less than its two glyphs apart.
    const TextStyle style{64, 1};
    EXPECT_LT(face->advance("AV", style), face->advance("A", style) + face->advance("V", style) - 1);
    EXPECT_FLOAT_EQ(face->advance("HH", style), 2 * face->advance("H", style));
}

TEST(Typeface, WithoutItTheGeneratorFailsNamingItsPackageAndWritesNothing) {
    TempDir dir;
    const std::string data = dir.file("data/"), res = dir.file("res/");
    const RunResult r = runInFolder(dir, GEN_PICTURES, "'" + data + "' '" + res + "' " + dir.file("GFSDidot.otf"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(TYPEFACE_PACKAGE), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(data + "vesperine.jpg")) << "a picture was written";
    EXPECT_FALSE(std::ifstream(res + "dialog.bmp")) << "a picture was written";
}

}  // namespace
