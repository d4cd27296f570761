// The contact sheet: which frame stands for each segment, the shrinking, and the grid.
#include "tools/capture/ContactSheet.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// Width and height of a PNG file, 0 x 0 when it cannot be read.
void pngSize(const std::string& path, int* width, int* height) {
    *width = *height = 0;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
        *width = static_cast<int>(image.width);
        *height = static_cast<int>(image.height);
        png_image_free(&image);
    }
}

TEST(ContactSheet, TakesEachSegmentOneSecondInOrAtTheEndOfAShortFirstRun) {
    ContactSheet sheet(8, 4);
    const std::vector<uint8_t> frame(8 * 4 * 3, 100);
    // 10 frames a second: segment 1 for 3 s, segment 10 for 0.5 s, then 9, 10 again and 9.
    struct Run {
        int segment;
        int frames;
    };
    const Run runs[] = {{1, 30}, {10, 5}, {9, 20}, {10, 20}, {9, 5}};
    int n = 0;
    for (const Run& run : runs)
        for (int i = 0; i < run.frames; ++i, ++n) {
            // The sheet says beforehand which frames it keeps, so only those need drawing.
            const float t = n / 10.0f;
            const bool wanted = sheet.wants(run.segment, t);
            sheet.offer(run.segment, t, frame.data());
            EXPECT_EQ(wanted, sheet.pictureTime(run.segment) == t) << "frame " << n;
        }

    EXPECT_FLOAT_EQ(sheet.pictureTime(1), 1.0f);  // one second into its run
    EXPECT_FLOAT_EQ(sheet.pictureTime(10), 3.4f); // the last frame of its short first run
    EXPECT_FLOAT_EQ(sheet.pictureTime(9), 4.5f);  // the second visit does not replace it
    EXPECT_LT(sheet.pictureTime(2), 0.0f);
    EXPECT_EQ(sheet.segmentsTaken(), 3);
}

TEST(ContactSheet, ShrinksByAveragingAndLaysOutAGridInSegmentOrder) {
    // 640 wide shrinks by 2 to 320; each thumbnail pixel is the mean of a 2 x 2 block.
    ContactSheet sheet(640, 480);
    EXPECT_EQ(sheet.thumbnailWidth(), 320);
    EXPECT_EQ(sheet.thumbnailHeight(), 240);
    EXPECT_EQ(ContactSheet(1920, 1080).thumbnailWidth(), 320);
    EXPECT_EQ(ContactSheet(160, 120).thumbnailWidth(), 160);

    std::vector<uint8_t> frame(640 * 480 * 3, 0);
    for (int y = 0; y < 480; ++y)  // red 200 on every other column, green 40 on every other row
        for (int x = 0; x < 640; ++x) {
            frame[(y * 640 + x) * 3 + 0] = x % 2 ? 200 : 0;
            frame[(y * 640 + x) * 3 + 1] = y % 2 ? 40 : 0;
        }
    for (int s = 1; s <= 5; ++s) sheet.offer(s, static_cast<float>(s), frame.data());
    const std::vector<uint8_t>& thumb = sheet.thumbnail(3);
    ASSERT_EQ(thumb.size(), 320u * 240u * 3u);
    for (std::size_t i = 0; i < thumb.size(); i += 3) {
        ASSERT_EQ(thumb[i], 100);
        ASSERT_EQ(thumb[i + 1], 20);
        ASSERT_EQ(thumb[i + 2], 0);
    }

    TempDir dir;
    std::string error;
    const std::string path = dir.file("sheet.png");
    ASSERT_TRUE(sheet.write(path, &error)) << error;
    int width, height;
    pngSize(path, &width, &height);
    // Five cells: four columns, two rows of 240 + a label strip of 20, with 8-pixel gaps.
    EXPECT_EQ(width, 4 * 320 + 5 * 8);
    EXPECT_EQ(height, 2 * (240 + 20) + 3 * 8);

    EXPECT_FALSE(ContactSheet(64, 48).write(dir.file("empty.png"), &error));
    EXPECT_NE(error.find("no frame"), std::string::npos);
}

TEST(ContactSheet, LabelsStayInsideTheirCell) {
    std::vector<uint8_t> image(40 * 10 * 3, 0);
    drawLabel(&image, 40, 10, 2, 1, 1, "SEGMENT 10   206.02 S", 255, 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x) ASSERT_EQ(image[(y * 40 + x) * 3], 0) << x << "," << y;
    int lit = 0;
    for (uint8_t v : image) lit += v ? 1 : 0;
    EXPECT_GT(lit, 0);
}

}  // namespace
