// The palette figures: each pixel's hue and sixth of the circle, its weight (saturation x
// value), the weighted mean taken round the circle, and the table per segment.
#include "tools/capture/Palette.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

HueFigures figuresOf(const std::vector<std::vector<uint8_t>>& pixels) {
    std::vector<uint8_t> rgb;
    for (const auto& p : pixels) rgb.insert(rgb.end(), p.begin(), p.end());
    HueFigures f;
    f.addPixels(rgb.data(), pixels.size());
    return f;
}

TEST(Palette, HueAndSixthOfAColourWithTheSixthsCentredOnTheirColours) {
    const struct {
        uint8_t r, g, b;
        double hue;
        HueSixth sixth;
    } cases[] = {
        {255, 0, 0, 0.0, HueSixth::red},          {255, 255, 0, 60.0, HueSixth::yellow},
        {0, 200, 0, 120.0, HueSixth::green},      {0, 90, 90, 180.0, HueSixth::cyan},
        {0, 0, 255, 240.0, HueSixth::blue},       {40, 0, 40, 300.0, HueSixth::magenta},
        {255, 0, 128, 329.9, HueSixth::magenta},  {255, 0, 127, 330.1, HueSixth::red},
        {255, 127, 0, 29.9, HueSixth::red},       {255, 128, 0, 30.1, HueSixth::yellow},
        {127, 0, 255, 269.9, HueSixth::blue},     {128, 0, 255, 270.1, HueSixth::magenta},
        {0, 128, 255, 209.9, HueSixth::cyan},     {0, 127, 255, 210.1, HueSixth::blue},
        {200, 100, 150, 330.0, HueSixth::red},    // a sixth's lower edge belongs to it
    };
    for (const auto& c : cases) {
        const double hue = hueOf(c.r, c.g, c.b);
        EXPECT_NEAR(hue, c.hue, 0.05) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_EQ(sixthOf(hue), c.sixth) << hue;
    }
    EXPECT_EQ(sixthOf(-10.0), HueSixth::red);
    EXPECT_EQ(sixthOf(719.0), HueSixth::red);
    EXPECT_DOUBLE_EQ(hueDistance(350.0, 10.0), 20.0);
    EXPECT_DOUBLE_EQ(hueDistance(263.0, 83.0), 180.0);
}

TEST(Palette, WeighsBySaturationTimesValueAndAveragesRoundTheCircle) {
    // Greys and black add pixels but no weight; a dim or pale colour weighs little.
    HueFigures f = figuresOf({{255, 0, 0}, {128, 64, 64}, {200, 200, 200}, {0, 0, 0}});
    EXPECT_NEAR(f.weight(), 1.0 + 64.0 / 255.0, 1e-9);
    EXPECT_NEAR(f.meanWeight(), f.weight() / 4, 1e-9);
    EXPECT_NEAR(f.meanHue(), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(f.share(HueSixth::red), 1.0);

    // Hues just either side of red average to red, not to cyan halfway round.
    f = figuresOf({{255, 0, 42}, {255, 42, 0}});
    EXPECT_LT(hueDistance(f.meanHue(), 0.0), 0.01);

    // Weighted: a full green (120) and a half-value red (0) average to 89.87, not to 60.
    f = figuresOf({{0, 255, 0}, {128, 0, 0}});
    EXPECT_NEAR(f.meanHue(), 89.87, 0.01);

    // Shares per sixth, and what lies outside blue and magenta.
    f = figuresOf({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 0, 255}});
    EXPECT_DOUBLE_EQ(f.share(HueSixth::blue), 0.4);
    EXPECT_DOUBLE_EQ(f.share(HueSixth::magenta), 0.2);
    EXPECT_DOUBLE_EQ(f.share(HueSixth::cyan), 0.0);
    EXPECT_DOUBLE_EQ(f.shareOutsideBlueAndMagenta(), 0.4);

    // Opposite hues of equal weight have no mean; nothing at all has no mean either.
    EXPECT_LT(figuresOf({{255, 0, 0}, {0, 255, 255}}).meanHue(), 0.0);
    EXPECT_LT(figuresOf({{50, 50, 50}}).meanHue(), 0.0);
    EXPECT_DOUBLE_EQ(figuresOf({{50, 50, 50}}).shareOutsideBlueAndMagenta(), 0.0);

    // Figures added together equal the figures of all the pixels at once.
    HueFigures sum = figuresOf({{255, 0, 0}, {0, 255, 0}});
    sum.add(figuresOf({{0, 0, 255}}));
    const HueFigures whole = figuresOf({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    EXPECT_DOUBLE_EQ(sum.weight(), whole.weight());
    EXPECT_DOUBLE_EQ(sum.meanWeight(), whole.meanWeight());
    EXPECT_DOUBLE_EQ(sum.share(HueSixth::green), whole.share(HueSixth::green));
}

TEST(Palette, TableHasARowPerSegmentAndOneForThemAll) {
    HueFigures figures[4];
    std::vector<uint8_t> r(3 * 10, 0), b(3 * 10, 0);
    for (int i = 0; i < 10; ++i) r[i * 3] = 255, b[i * 3 + 2] = 255;
    figures[1].addPixels(r.data(), 10);
    figures[3].addPixels(b.data(), 10);  // segment 2 has no picture
    const std::string table = formatPaletteTable(figures, 3);

    std::vector<std::string> lines;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 4u) << table;  // a title, the column names, 3 segments and all
    EXPECT_EQ(lines[2].rfind("      1       0.0      1.000   100.0%", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "      2         -");
    EXPECT_EQ(lines[4].rfind("      3     240.0      1.000     0.0%", 0), 0u) << lines[4];
    // Half the weight red, half blue: their mean hue lies between, at magenta's 300.
    EXPECT_EQ(lines[5].rfind("    all     300.0      1.000    50.0%", 0), 0u) << lines[5];
    EXPECT_EQ(lines[5].substr(lines[5].size() - 6), " 50.0%") << lines[5];  // not blue or magenta
}

}  // namespace
