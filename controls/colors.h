// Colours of the program's Qt controls: the colour values (color_values.h) as Qt
// colours.
#pragma once

#include <QColor>

#include "controls/color_values.h"

namespace velt::controls {

QColor ToQColor(TColor color);

}  // namespace velt::controls
