// The banded two-colour gradient of the shape button. The run is cut into bands of
// equal length, no more bands than the most-changing colour channel has levels, and
// each band is filled with one flat colour worked out in integer arithmetic (scale 100,
// two truncating divisions), so the last bands may stop a few levels short of the end
// colour. This is the look the button has always had; a smooth gradient would differ.
// The arithmetic only: the Qt painter (gradient.h) and the Windows painter fill the
// bands.
#pragma once

#include <vector>

#include "controls/color_values.h"

namespace velt::controls {

struct GradientBand {
    int start = 0;   // offset along the direction
    int length = 0;  // 0 for the empty last band
    Rgb color;
};

// The bands from colour a to colour b over an extent (pixels along the direction).
// Empty when the colours are equal, resolve to the same RGB, or the extent is not
// positive.
std::vector<GradientBand> GradientBands(TColor a, TColor b, int extent);

enum class GradientDirection { Horizontal, Vertical };

// One filled band of a gradient rectangle, in the painter's coordinates.
struct GradientFill {
    int left = 0, top = 0, width = 0, height = 0;
    Rgb color;
};

// The non-empty bands of a gradient over the rectangle that starts at (left, top) and
// is width × height: the extent is the width (horizontal) or the height (vertical), and
// each band covers the whole of the other dimension.
std::vector<GradientFill> GradientFills(TColor a, TColor b, GradientDirection direction,
                                        int left, int top, int width, int height);

}  // namespace velt::controls
