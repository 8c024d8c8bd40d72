/*
 * Checks TKmPanel's starting values against a plain TPanel's, both by reading properties and by
 * rendering the panel into an image.
 */
#include "controls/km_panel.h"

#include <gtest/gtest.h>

#include <QImage>

namespace velt::controls {
namespace {

TEST(KmPanel, StartsFlatWhiteNineteenHighAtTheTop) {
    QWidget parent;
    parent.resize(300, 200);
    TKmPanel panel(&parent);
    // Only top and height come from the constructor; x and width are those the panel already had.
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 185, 19));
    EXPECT_EQ(panel.BevelInner(), TBevelCut::bvNone);
    EXPECT_EQ(panel.BevelOuter(), TBevelCut::bvNone);
    EXPECT_EQ(panel.Color(), clWhite);
    EXPECT_TRUE(panel.Caption().isEmpty());

    QImage image(panel.size(), QImage::Format_ARGB32);
    // Filled transparent first, so any pixel the panel leaves unpainted fails the white check.
    image.fill(Qt::transparent);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Two corners and the centre: with no bevels, even the edge pixels carry the face colour.
    for (QPoint p : {QPoint(0, 0), QPoint(184, 18), QPoint(90, 9)})
        EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

TEST(KmPanel, NamingItLeavesTheCaptionEmptyUnlikeAPlainPanel) {
    TPanel plain;
    // On a plain panel, naming it sets the caption; SetCaptionFromName(false) in TKmPanel stops
    // that.
    plain.SetName("Panel1");
    EXPECT_EQ(plain.Caption(), "Panel1");
    EXPECT_EQ(plain.BevelOuter(), TBevelCut::bvRaised);
    EXPECT_EQ(plain.Color(), clBtnFace);

    TKmPanel panel;
    panel.SetName("Pnl_network");
    EXPECT_EQ(panel.objectName(), "Pnl_network");
    EXPECT_TRUE(panel.Caption().isEmpty());
}

TEST(KmPanel, LaterSettingsReplaceTheStartingValues) {
    TKmPanel panel;
    panel.setGeometry(191, 131, 275, 142);
    panel.SetColor(clInactiveCaptionText);
    panel.SetBevelOuter(TBevelCut::bvLowered);
    EXPECT_EQ(panel.geometry(), QRect(191, 131, 275, 142));
    QImage image(panel.size(), QImage::Format_ARGB32);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const Rgb face = ColorToRgb(clInactiveCaptionText);
    // An interior point, away from the bevel lines in columns 0 and 274.
    EXPECT_EQ(image.pixel(100, 100), qRgb(face.red, face.green, face.blue));
    EXPECT_EQ(image.pixel(0, 50), ToQColor(clBtnShadow).rgb());     // lowered: dark top-left
    EXPECT_EQ(image.pixel(274, 50), ToQColor(clBtnHighlight).rgb());  // light bottom-right
}

}  // namespace
}  // namespace velt::controls
