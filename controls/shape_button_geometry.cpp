/*
 * Toolkit-free arithmetic for the shape button. It sorts shapes into square, round and ellipse
 * kinds, and places the shape, clip, gradient extent, gsEzButton strip and caption rectangles for
 * a size, pen width and shape. It also gives the caption's top for a layout and the source row
 * used when squeezing a picture into fewer rows.
 */
#include "controls/shape_button_geometry.h"

#include <algorithm>

namespace velt::controls {

bool IsSquareShape(TShapeType shape) {
    return shape == TShapeType::stSquare || shape == TShapeType::stRoundSquare ||
           shape == TShapeType::stCircle;
}

bool IsRoundShape(TShapeType shape) {
    return shape == TShapeType::stRoundRect || shape == TShapeType::stRoundSquare;
}

bool IsEllipseShape(TShapeType shape) {
    return shape == TShapeType::stEllipse || shape == TShapeType::stCircle;
}

ShapeGeometry ComputeShapeGeometry(int width, int height, int penWidth, TShapeType shape) {
    ShapeGeometry g;
    // The shape starts half a pen width in and is the widget size minus the pen plus one. A 50 ×
    // 30 button with pen 4 gives x = y = 2, w = 47, h = 27.
    int x = penWidth / 2;
    int y = x;
    int w = width - penWidth + 1;
    int h = height - penWidth + 1;
    // Without a pen the shape is one pixel smaller, so pen 0 and pen 1 both give the full size: 20
    // - 0 + 1 - 1 = 20 and 94 - 1 + 1 = 94.
    if (penWidth == 0) {
        --w;
        --h;
    }
    const int side = std::min(w, h);
    if (IsSquareShape(shape)) {
        // Centring rounds down: on a 94 × 39 button the square has side 39 and starts at x = 0 +
        // 55 / 2 = 27.
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    g.shape = {x, y, x + w, y + h};
    g.side = side;
    g.cornerSize = side / 4;
    // Round shapes clip one pixel further up and left: {-1, -1, 94, 39} for the 94 × 39 rounded
    // rectangle.
    g.clip = IsRoundShape(shape) ? ShapeRect{x - 1, y - 1, x + w, y + h} : g.shape;
    // The gradient extent runs a pen width past the shape's exclusive edge: 94 + 1 = 95.
    g.gradientWidth = g.shape.right + penWidth;
    g.gradientHeight = g.shape.bottom + penWidth;
    // The strip is a quarter of the shape's height but at least 5 rows: 39 / 4 = 9 gives top 30,
    // and 16 / 4 = 4 is raised to 5, giving top 11.
    const int stripTop = g.shape.bottom - std::max((g.shape.bottom - g.shape.top) / 4, 5);
    g.strip = {g.shape.left, stripTop, g.shape.right, g.shape.bottom};
    g.captionRect = {penWidth, penWidth, width - penWidth, height - penWidth};
    // Pressed is the caption rectangle moved down one pixel, inset a full pen width like the rest.
    g.pressedCaptionRect = {penWidth, penWidth + 1, width - penWidth, height - penWidth + 1};
    return g;
}

GradientDirection DirectionOf(TGradientStyle style) {
    return style == TGradientStyle::gsHorizontal ? GradientDirection::Horizontal
                                                 : GradientDirection::Vertical;
}

int CaptionTop(const ShapeRect& rect, TTextLayout layout, int textHeight) {
    switch (layout) {
        case TTextLayout::tlTop: return rect.top;
        case TTextLayout::tlBottom: return std::max(rect.top, rect.bottom - textHeight);
        case TTextLayout::tlCenter: break;
    }
    // Integer division truncates toward zero, and max keeps a tall text at the top. A 37-row
    // rectangle from top 1 with text 12 gives 1 + 25 / 2 = 13, and text 80 gives 1 + (-43) / 2 =
    // -20, raised to 1.
    return std::max(rect.top, rect.top + (rect.bottom - rect.top - textHeight) / 2);
}

int SqueezedRow(int row, int targetHeight, int sourceHeight) {
    // A target of zero or fewer rows returns 0 instead of dividing by zero.
    if (targetHeight <= 0) return 0;
    // This is source row (row + 0.5) × sourceHeight / targetHeight, rounded down, in 64 bits so
    // large sizes cannot overflow. Row 0 of 9 from 39 gives 39 / 18 = 2, and row 8 gives 663 / 18
    // = 36.
    const long long centre = (2LL * row + 1) * sourceHeight / (2LL * targetHeight);
    // The clamp keeps the result on the picture's last row.
    return static_cast<int>(std::min<long long>(centre, sourceHeight - 1));
}

}  // namespace velt::controls
