/*
 * Checks the generated busy assets against what the Qt panel draws, and against the files kept in
 * the resources folder named by VELT_WIN32_RESOURCES. The clip is read back with ReadAviClip and
 * compared pixel by pixel, the banner is compared at sample points, and the kept files must match
 * byte for byte.
 */
#include "controls/busy_assets.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "controls/animate.h"
#include "controls/avi_reader.h"
#include "controls/km_progress_bar.h"

namespace velt::controls {
namespace {

// A missing file gives an empty array, so the comparison fails instead of the test stopping.
QByteArray Committed(const char* name) {
    QFile file(QStringLiteral(VELT_WIN32_RESOURCES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

TEST(BusyAssets, ClipPlaysTheSameFramesOnWhite) {
    const auto clip = ReadAviClip(BusyClipAvi());
    ASSERT_TRUE(clip);
    const AviClip drawn = FindComputerClip();
    ASSERT_EQ(clip->frames.size(), drawn.frames.size());
    EXPECT_EQ(clip->width, drawn.width);
    EXPECT_EQ(clip->height, drawn.height);
    EXPECT_EQ(clip->frameMilliseconds, drawn.frameMilliseconds);
    // Where the drawn frame is opaque, the clip shows its colour (a palette of its
    // colours loses little); where it is clear, white.
    for (size_t i = 0; i < drawn.frames.size(); ++i)
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x) {
                const QRgb want = drawn.frames[i].pixel(x, y);
                const QRgb got = clip->frames[i].pixel(x, y);
                // Clear pixels must read white because the strip was filled white. Partly clear
                // pixels are not compared.
                if (qAlpha(want) == 0) {
                    ASSERT_EQ(got & 0xFFFFFF, 0xFFFFFFu) << i << " " << x << "," << y;
                } else if (qAlpha(want) == 255) {
                    // A tolerance of 24 per channel allows for the colour reduction to one
                    // palette.
                    ASSERT_NEAR(qRed(got), qRed(want), 24) << i << " " << x << "," << y;
                    ASSERT_NEAR(qGreen(got), qGreen(want), 24) << i << " " << x << "," << y;
                    ASSERT_NEAR(qBlue(got), qBlue(want), 24) << i << " " << x << "," << y;
                }
            }
}

TEST(BusyAssets, BannerIsTheQtPanelsPicture) {
    QImage bitmap;
    ASSERT_TRUE(bitmap.loadFromData(ProgressBarBmp(), "BMP"));
    // Its colour count must fit 8-bit indices.
    EXPECT_EQ(bitmap.size(), QSize(200, 64));
    EXPECT_LE(bitmap.colorCount(), 256);
    const QImage drawn = ProgressBarPicture().toImage();
    // Four sample points are compared for an exact colour match.
    for (QPoint at : {QPoint(0, 0), QPoint(100, 2), QPoint(100, 40), QPoint(5, 55)})
        EXPECT_EQ(bitmap.pixel(at), drawn.pixel(at)) << at.x() << "," << at.y();
}

TEST(BusyAssets, TheWindowsResourcesAreUpToDate) {
    // Run velt-busy-assets win32ui/resources when this fails.
    EXPECT_EQ(Committed("busy-clip.avi"), BusyClipAvi());
    EXPECT_EQ(Committed("progressbar.bmp"), ProgressBarBmp());
}

}  // namespace
}  // namespace velt::controls
