// The shape button's arithmetic, apart from any window toolkit: where the shape, its
// clip, the gradient rectangle, the gsEzButton strip and the caption lie for a size,
// pen width and shape, and where a caption of a measured height starts. The Qt control
// (shape_button.h) and the Windows painter both paint from it.
#pragma once

#include "controls/gradient_bands.h"
#include "controls/vcl_values.h"

namespace velt::controls {

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum class TGradientStyle { gsNone, gsHorizontal, gsVertical, gsEzButton };

// Squares, rounded squares and circles are centred squares in the button.
bool IsSquareShape(TShapeType shape);
// Rounded rectangles and rounded squares have corners of ShapeGeometry::cornerSize.
bool IsRoundShape(TShapeType shape);
bool IsEllipseShape(TShapeType shape);

// Left, top, right, bottom: right and bottom are exclusive, as in the drawing calls.
struct ShapeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ShapeRect&) const = default;
};

// Where the parts of a button lie for its size, pen width and shape; painting and the
// tests both read it.
struct ShapeGeometry {
    ShapeRect shape;       // the outline and the fill
    int side = 0;          // the smaller of the shape's width and height
    int cornerSize = 0;    // width and height of the rounded corners' ellipses
    ShapeRect clip;        // the clip for the gradient fill
    int gradientWidth = 0;   // the gradient runs past the shape to be clipped
    int gradientHeight = 0;
    ShapeRect strip;       // the gsEzButton strip along the bottom edge
    ShapeRect captionRect;
    ShapeRect pressedCaptionRect;
};
ShapeGeometry ComputeShapeGeometry(int width, int height, int penWidth, TShapeType shape);

// The direction of a style's gradient: horizontal for gsHorizontal, vertical for the
// others (gsEzButton's squeezed gradient and its reversed look run downwards).
GradientDirection DirectionOf(TGradientStyle style);

// The top of a caption whose wrapped text is textHeight high in rect: tlTop keeps the
// rectangle's top; tlCenter and tlBottom move it down, never above the top, so a text
// taller than the rectangle starts at its top.
int CaptionTop(const ShapeRect& rect, TTextLayout layout, int textHeight);

// The row of a picture sourceHeight rows high that row `row` of its squeeze into
// targetHeight rows shows: the one under the row's centre.
int SqueezedRow(int row, int targetHeight, int sourceHeight);

// What a painter needs to know of a button besides its size, caption and font.
struct ShapeButtonLook {
    TShapeType shape = TShapeType::stRectangle;
    TPen pen;
    TBrush brush;
    TGradientStyle gradientStyle = TGradientStyle::gsNone;
    TColor gradientColor1 = clBlack;
    TColor gradientColor2 = clBlack;
    bool gradientSwapped = false;
    bool pressed = false;
    TAlignment alignment = TAlignment::taCenter;
    TTextLayout textLayout = TTextLayout::tlCenter;
    TColor fontColor = clWindowText;
};

}  // namespace velt::controls
