// The launcher window's icon, drawn here at 16, 32 and 48 pixels: a blue tile with a
// white arrow coming down onto a tray, in plain colours with a sharp (one-bit) edge.
#pragma once

#include <QIcon>
#include <QImage>

namespace velt::app {

QImage WindowIconImage(int size);
QIcon WindowIcon();

}  // namespace velt::app
