/*
 * Checks the toolkit-free geometry against worked numbers. The cases cover shape, clip, strip and
 * corner size for several sizes, pens and shapes, and the caption top for each layout, including
 * text taller than its rectangle. They also cover the source row each squeezed strip row takes.
 */
#include "controls/shape_button_geometry.h"

#include <gtest/gtest.h>

namespace velt::controls {
namespace {

TEST(ShapeGeometry, FollowsPenWidthAndShape) {
    struct Case {
        const char* name;
        int width, height, pen;
        TShapeType shape;
        ShapeRect shapeRect, clip, strip;
        int corner;
    } cases[] = {
        {"connect button", 94, 39, 1, TShapeType::stRoundRect, {0, 0, 94, 39}, {-1, -1, 94, 39},
         {0, 30, 94, 39}, 9},
        {"square in a wide button", 94, 39, 1, TShapeType::stSquare, {27, 0, 66, 39},
         {27, 0, 66, 39}, {27, 30, 66, 39}, 9},
        {"low button keeps a five-pixel strip", 60, 16, 1, TShapeType::stRectangle,
         {0, 0, 60, 16}, {0, 0, 60, 16}, {0, 11, 60, 16}, 4},
        {"pen width 0", 20, 40, 0, TShapeType::stEllipse, {0, 0, 20, 40},
         {0, 0, 20, 40}, {0, 30, 20, 40}, 5},
        {"thick pen moves the shape in", 50, 30, 4, TShapeType::stCircle, {12, 2, 39, 29},
         {12, 2, 39, 29}, {12, 23, 39, 29}, 6},
    };
    for (const auto& c : cases) {
        const ShapeGeometry g = ComputeShapeGeometry(c.width, c.height, c.pen, c.shape);
        EXPECT_EQ(g.shape, c.shapeRect) << c.name;
        EXPECT_EQ(g.clip, c.clip) << c.name;
        EXPECT_EQ(g.strip, c.strip) << c.name;
        EXPECT_EQ(g.cornerSize, c.corner) << c.name;
    }
    const ShapeGeometry button = ComputeShapeGeometry(94, 39, 1, TShapeType::stRoundRect);
    // 94 + 1 and 39 + 1: the shape's exclusive edge plus the pen width.
    EXPECT_EQ(button.gradientWidth, 95);
    EXPECT_EQ(button.gradientHeight, 40);
    // Inset one pen width on every side; the pressed rectangle below is one row lower.
    EXPECT_EQ(button.captionRect, (ShapeRect{1, 1, 93, 38}));
    EXPECT_EQ(button.pressedCaptionRect, (ShapeRect{1, 2, 93, 39}));
}

TEST(ShapeGeometry, CaptionStartsNeverAboveTheRectangle) {
    const ShapeRect rect{1, 1, 93, 38};
    struct Case {
        TTextLayout layout;
        int textHeight, top;
    } cases[] = {
        {TTextLayout::tlTop, 12, 1},      {TTextLayout::tlCenter, 12, 13},
        {TTextLayout::tlBottom, 12, 26},  {TTextLayout::tlCenter, 80, 1},
        {TTextLayout::tlBottom, 80, 1},   {TTextLayout::tlCenter, 37, 1},
    };
    // Center with text 37 in the 37-row rectangle gives (37 - 37) / 2 = 0, so top 1. Bottom with
    // 12 gives 38 - 12 = 26.
    for (const auto& c : cases)
        EXPECT_EQ(CaptionTop(rect, c.layout, c.textHeight), c.top)
            << static_cast<int>(c.layout) << " " << c.textHeight;
}

TEST(ShapeGeometry, SqueezedRowsTakeTheRowUnderTheirCentre) {
    // The connect button's 39-row picture into its 9-row strip.
    const int rows[] = {2, 6, 10, 15, 19, 23, 28, 32, 36};
    // Row 3, for example, is 7 × 39 / 18 = 273 / 18 = 15.
    for (int row = 0; row < 9; ++row) EXPECT_EQ(SqueezedRow(row, 9, 39), rows[row]) << row;
    EXPECT_EQ(SqueezedRow(0, 3, 3), 0);
    EXPECT_EQ(SqueezedRow(2, 3, 3), 2);  // same height: row for row
    // With a one-row source, 9 × 1 / 10 = 0, so every row repeats row 0.
    EXPECT_EQ(SqueezedRow(4, 5, 1), 0);  // stretching one row
}

}  // namespace
}  // namespace velt::controls
