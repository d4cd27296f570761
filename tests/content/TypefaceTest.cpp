// The show's texts are set in its typeface: the title as the title picture letters it must
// cover the box that the face's outlines, advances and kerning give, not the one the hand-made
// 5 x 7 pixel font gave, with antialiased edges; and without the face no picture is made.
#include "content/pictures/Pictures.h"
#include "tests/support/TempDir.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The ink's box of `text` set from the face's design units, with or without its kerning: pen
// from the centre as the title is placed, glyph extents from their outlines.
TextBox outlineBox(const Lettering& lettering, bool kerned) {
    FT_Library library;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, TYPEFACE_FILE, 0, &face), 0);
    FT_BBox box;
    FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE);
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    const float sy = lettering.style.height / float(box.yMax), sx = sy * lettering.style.widthScale;

    const std::string text = lettering.text;
    float pen = 0, left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;  // design units, y up
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
        FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE);
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        if (face->glyph->outline.n_points > 0) {
            left = std::min(left, pen + float(box.xMin));
            right = std::max(right, pen + float(box.xMax));
            top = std::max(top, float(box.yMax));
            bottom = std::min(bottom, float(box.yMin));
        }
        FT_Fixed advance;
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        FT_Vector kern = {0, 0};
        if (kerned && i + 1 < text.size())
            FT_Get_Kerning(face, glyph, FT_Get_Char_Index(face, static_cast<unsigned char>(text[i + 1])),
                           FT_KERNING_UNSCALED, &kern);
        pen += float(advance + kern.x);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    const float start = lettering.centreX - pen * sx / 2, baseline = lettering.top + lettering.style.height;
    return {start + left * sx, baseline - top * sy, start + right * sx, baseline - bottom * sy};
}

// The box the hand-made font filled: five columns and a gap per character, seven rows to the
// baseline and two below it for the descenders of p and q.
TextBox pixelFontBox(const Lettering& lettering) {
    const float cell = lettering.style.height / 7, width = (6 * std::strlen(lettering.text) - 1) * cell *
                                                           lettering.style.widthScale;
    return {lettering.centreX - width / 2, lettering.top, lettering.centreX + width / 2, lettering.top + 9 * cell};
}

float largestDifference(const TextBox& a, const TextBox& b) {
    return std::max({std::fabs(a.left - b.left), std::fabs(a.top - b.top), std::fabs(a.right - b.right),
                     std::fabs(a.bottom - b.bottom)});
}

TEST(Typeface, SetsTheTitleInTheFaceAntialiasedAndKerned) {
    std::string error;
    const auto face = Typeface::open(TYPEFACE_FILE, &error);
    ASSERT_TRUE(face) << error;
    const int size = 512;
    const Lettering title = titleLettering(size);
    Image image(size, size);
    face->drawCentred(image, title.text, title.centreX, title.top, title.style, {1, 1, 1});

    TextBox ink{1e9f, 1e9f, -1e9f, -1e9f};
    int inked = 0, partial = 0, solid = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float c = image.get(x, y).r;
            if (c < 0.02f) continue;
            ++inked;
            partial += c < 0.9f;
            solid += c >= 0.99f;
            ink = {std::min(ink.left, float(x)), std::min(ink.top, float(y)), std::max(ink.right, float(x + 1)),
                   std::max(ink.bottom, float(y + 1))};
        }
    ASSERT_GT(inked, 0) << "no ink";

    // Curves and diagonals leave a wide fringe of partly covered pixels round solid stems.
    EXPECT_GT(partial, inked / 5) << partial << " of " << inked;
    EXPECT_GT(solid, inked / 10) << solid << " of " << inked;

    // Within a pixel and a half of the outlines' box: the edges of antialiased, lightly hinted
    // glyphs. Kerning moves the ends by more than that, and the pixel font's box lies tens of
    // pixels away.
    const TextBox kerned = outlineBox(title, true), unkerned = outlineBox(title, false), old = pixelFontBox(title);
    EXPECT_LE(largestDifference(ink, kerned), 1.5f)
        << "ink " << ink.left << " " << ink.top << " " << ink.right << " " << ink.bottom << ", outlines "
        << kerned.left << " " << kerned.top << " " << kerned.right << " " << kerned.bottom;
    EXPECT_GT(largestDifference(ink, unkerned), 1.5f);
    EXPECT_GT(largestDifference(ink, old), 10.0f);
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
