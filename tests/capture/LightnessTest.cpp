// The lightness figures: L* from sRGB, a frame's percentiles, shares and neighbour step, their
// mean over frames, and the title's WCAG contrast in its box.
#include "tools/capture/Lightness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> greyFrame(const std::vector<uint8_t>& greys) {
    std::vector<uint8_t> rgb;
    for (uint8_t g : greys) rgb.insert(rgb.end(), {g, g, g});
    return rgb;
}

TEST(Lightness, LightnessOfAColourFollowsCieFromRelativeLuminance) {
    const struct {
        uint8_t r, g, b;
        double lightness;
    } cases[] = {
        {0, 0, 0, 0.0},       {255, 255, 255, 100.0}, {119, 119, 119, 50.0},  // mid grey
        {255, 0, 0, 53.2},    {0, 255, 0, 87.7},      {0, 0, 255, 32.3},
        {1, 1, 1, 0.27},      // the linear part near black
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lightnessOf(relativeLuminance(c.r, c.g, c.b)), c.lightness, 0.15)
            << int(c.r) << " " << int(c.g) << " " << int(c.b);
}

TEST(Lightness, FrameFiguresSeeTheDarksTheLightsAndTheEdges) {
    // 10 x 10: a black left half and a white right half, one edge down the middle.
    std::vector<uint8_t> greys;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) greys.push_back(x < 5 ? 0 : 255);
    const FrameLightness f = frameLightness(greyFrame(greys).data(), 10, 10);
    EXPECT_NEAR(f.p5, 0.0, 0.1);
    EXPECT_NEAR(f.p95, 100.0, 0.1);
    EXPECT_DOUBLE_EQ(f.darkShare, 0.5);
    EXPECT_DOUBLE_EQ(f.brightShare, 0.5);
    // 10 of the 180 neighbour pairs straddle the edge, each a step of 100.
    EXPECT_NEAR(f.meanStep, 100.0 * 10.0 / 180.0, 1e-9);

    const FrameLightness flat = frameLightness(greyFrame(std::vector<uint8_t>(100, 119)).data(), 10, 10);
    EXPECT_NEAR(flat.median, 50.0, 0.15);
    EXPECT_EQ(flat.darkShare, 0.0);
    EXPECT_EQ(flat.brightShare, 0.0);
    EXPECT_EQ(flat.meanStep, 0.0);
}

TEST(Lightness, SegmentFiguresAreTheMeanOfTheirFrames) {
    LightnessFigures figures;
    figures.addFrame(frameLightness(greyFrame(std::vector<uint8_t>(4, 0)).data(), 2, 2));
    figures.addFrame(frameLightness(greyFrame(std::vector<uint8_t>(4, 255)).data(), 2, 2));
    EXPECT_EQ(figures.frames(), 2);
    EXPECT_NEAR(figures.mean().median, 50.0, 0.1);
    EXPECT_DOUBLE_EQ(figures.mean().darkShare, 0.5);
    EXPECT_EQ(LightnessFigures().mean().p95, 0.0);
}

TEST(Lightness, TitleContrastTakesTheBrightestStrokesAgainstTheBoxsGround) {
    // A 20 x 10 frame, the box its middle 10 x 4; a tenth of the box is glyph.
    const struct {
        uint8_t glyph, ground, outside;
        double contrast;
    } cases[] = {
        {255, 0, 255, 21.0},                 // white on black; the bright outside is not the title's ground
        {119, 0, 0, (0.1842 + 0.05) / 0.05},  // mid grey on black
        {40, 40, 255, 1.0},                  // no letters at all
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> greys(200, c.outside);
        for (int y = 3; y < 7; ++y)
            for (int x = 5; x < 15; ++x) greys[static_cast<std::size_t>(y * 20 + x)] = (y == 4 && x < 9) ? c.glyph : c.ground;
        EXPECT_NEAR(titleContrast(greyFrame(greys).data(), 20, 10, 0.25, 0.3, 0.75, 0.7), c.contrast, 0.02)
            << int(c.glyph) << " on " << int(c.ground);
    }
}

}  // namespace
