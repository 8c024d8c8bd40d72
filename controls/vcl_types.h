// The controls' value types (vcl_values.h) as Qt takes them, and the screen-wide cursor.
#pragma once

#include <Qt>

#include "controls/colors.h"
#include "controls/vcl_values.h"

namespace velt::controls {

Qt::PenStyle ToQtPenStyle(TPenStyle style);
Qt::BrushStyle ToQtBrushStyle(TBrushStyle style);

Qt::CursorShape ToQtCursorShape(TCursor cursor);

// The application-wide cursor that overrides every control's own (the "screen"
// cursor); crDefault lets each control show its own.
TCursor ScreenCursor();
void SetScreenCursor(TCursor cursor);

}  // namespace velt::controls
