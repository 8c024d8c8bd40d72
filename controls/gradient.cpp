/*
 * Paints the banded gradient with Qt: GradientFills gives each non-empty band's rectangle and
 * colour, and each one is filled flat with fillRect.
 */
#include "controls/gradient.h"

#include <QPainter>

namespace velt::controls {

void PaintGradient(QPainter& painter, TColor a, TColor b, GradientDirection direction,
                   int left, int top, int width, int height) {
    for (const GradientFill& fill : GradientFills(a, b, direction, left, top, width, height))
        painter.fillRect(QRect(fill.left, fill.top, fill.width, fill.height),
                         QColor(fill.color.red, fill.color.green, fill.color.blue));
}

}  // namespace velt::controls
