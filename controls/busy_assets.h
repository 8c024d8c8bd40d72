// The busy panel's pictures as files for the native Windows window, which builds them
// in as resources: the built-in searching clip as an AVI (the same frames the Qt panel
// draws, on the white of the panel's slot) and the panel's banner as a 256-colour
// bitmap. velt-busy-assets writes them into win32ui/resources/; a test checks that the
// files there are still what the Qt panel draws.
#pragma once

#include <QByteArray>

namespace velt::controls {

QByteArray BusyClipAvi();
QByteArray ProgressBarBmp();

}  // namespace velt::controls
