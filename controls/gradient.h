// The shape button's banded gradient (gradient_bands.h) painted with Qt.
#pragma once

#include "controls/colors.h"
#include "controls/gradient_bands.h"

class QPainter;

namespace velt::controls {

// Fills the bands on the painter. The gradient rectangle starts at (left, top) and is
// width × height; the extent is the width (horizontal) or the height (vertical), and
// each band covers the whole of the other dimension.
void PaintGradient(QPainter& painter, TColor a, TColor b, GradientDirection direction,
                   int left, int top, int width, int height);

}  // namespace velt::controls
