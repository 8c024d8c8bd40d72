/*
 * Pins the exact band layout and truncated colours of GradientBands, using worked grey gradients
 * and the cases that yield no bands.
 */
#include "controls/gradient_bands.h"

#include <gtest/gtest.h>

namespace velt::controls {
namespace {

// Asserts that the band is grey, with all channels equal, and returns its level.
int Grey(const GradientBand& band) {
    EXPECT_EQ(band.color.red, band.color.green);
    EXPECT_EQ(band.color.green, band.color.blue);
    return band.color.red;
}

// 6300 is not below 40 × 100, so step stays 1: forty one-pixel bands plus the empty one.
TEST(GradientBands, WhiteToSilverOverFortyIsOnePixelBandsEndingShort) {
    const auto bands = GradientBands(clWhite, clSilver, 40);
    ASSERT_EQ(bands.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(bands[i].start, i);
        EXPECT_EQ(bands[i].length, 1);
    }
    EXPECT_EQ(Grey(bands[0]), 255);
    EXPECT_EQ(Grey(bands[10]), 240);
    EXPECT_EQ(Grey(bands[39]), 194);  // three levels short of silver (192)
    EXPECT_EQ(bands[40].start, 40);
    EXPECT_EQ(bands[40].length, 0);
}

TEST(GradientBands, BlackToWhiteOverTenTruncatesEachLevel) {
    const auto bands = GradientBands(clBlack, clWhite, 10);
    // Each band adds 25500 / 10 = 2550 scaled, truncated after dividing by 100: band 3 is 7650 /
    // 100 = 76.
    const int expected[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
    ASSERT_EQ(bands.size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Grey(bands[i]), expected[i]) << "band " << i;
    EXPECT_EQ(bands[10].length, 0);
}

TEST(GradientBands, FewerLevelsThanPixelsWidensTheBands) {
    const auto bands = GradientBands(clWhite, clSilver, 100);
    ASSERT_EQ(bands.size(), 51u);  // step 2, count 50
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(bands[i].start, 2 * i);
        EXPECT_EQ(bands[i].length, 2);
    }
    EXPECT_EQ(bands[50].length, 0);
    EXPECT_EQ(Grey(bands[49]), 194);
}

TEST(GradientBands, NeverMoreBandsThanLevelsWhateverTheExtent) {
    // For 100000 pixels, step is (255 + 99999) / 255 = 393 and count is 254, giving 255 bands with
    // a last one of 178 pixels.
    for (int extent : {255, 256, 1000, 4097, 100000}) {
        const auto bands = GradientBands(clBlack, clWhite, extent);
        EXPECT_LE(bands.size(), 256u) << extent;
        int covered = 0;
        for (const auto& band : bands) {
            EXPECT_EQ(band.start, covered) << extent;
            covered += band.length;
        }
        EXPECT_EQ(covered, extent);
    }
}

TEST(GradientBands, ChannelsMoveIndependentlyAndDownwards) {
    // Red falls 255 -> 0, green rises 0 -> 100, blue stays: 255 levels of red decide.
    const auto bands = GradientBands(RgbColor(255, 0, 50), RgbColor(0, 100, 50), 255);
    ASSERT_EQ(bands.size(), 256u);
    EXPECT_EQ(bands[0].color, (Rgb{255, 0, 50}));
    // Per band, red moves -25500 / 255 = -100 scaled and green 10000 / 255 = 39, so band 100 is
    // 255 - 100 for red and 0 + 39 for green.
    EXPECT_EQ(bands[100].color, (Rgb{155, 39, 50}));
    EXPECT_EQ(bands[254].color, (Rgb{1, 99, 50}));
}

TEST(GradientBands, NothingToPaint) {
    struct Case {
        const char* name;
        TColor a, b;
        int extent;
    } cases[] = {
        {"equal colours", clSilver, clSilver, 40},
        {"system colour resolving to the same RGB", clWindow, clWhite, 40},
        {"zero extent", clBlack, clWhite, 0},
        {"negative extent", clBlack, clWhite, -3},
    };
    // The first case returns at a == b, the second at most == 0, and the last two at extent <= 0.
    for (const auto& c : cases) EXPECT_TRUE(GradientBands(c.a, c.b, c.extent).empty()) << c.name;
}

}  // namespace
}  // namespace velt::controls
