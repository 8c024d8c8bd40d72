/*
 * Applies its own starting values after TPanel's; setGeometry keeps the current x and width.
 */
#include "controls/km_panel.h"

namespace velt::controls {

TKmPanel::TKmPanel(QWidget* parent) : TPanel(parent) {
    SetCaptionFromName(false);
    SetBevelInner(TBevelCut::bvNone);
    SetBevelOuter(TBevelCut::bvNone);
    setGeometry(x(), 0, width(), 19);
    SetColor(clWhite);
}

}  // namespace velt::controls
