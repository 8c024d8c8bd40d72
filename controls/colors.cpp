/*
 * Converts colour values to QColor through ColorToRgb, so system colours are resolved first.
 */
#include "controls/colors.h"

namespace velt::controls {

QColor ToQColor(TColor color) {
    const Rgb rgb = ColorToRgb(color);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace velt::controls
