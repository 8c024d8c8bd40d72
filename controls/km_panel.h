// TKmPanel: the plain panel with other starting values: no bevels, no caption taken
// from its name, 19 pixels high at the top of its parent, white.
#pragma once

#include "controls/panel.h"

namespace velt::controls {

class TKmPanel : public TPanel {
    Q_OBJECT
public:
    explicit TKmPanel(QWidget* parent = nullptr);
};

}  // namespace velt::controls
