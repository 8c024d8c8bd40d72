// The fonts of the program's window. Its face is the Korean fixed-pitch "굴림체"
// (GulimChe); where that face is not installed, NanumGothicCoding, a Korean fixed-pitch
// face of the same size class, stands in. The stand-in is named here and nowhere else.
#pragma once

#include <QFont>

namespace velt::controls {

// "굴림체" at a character height in pixels.
QFont GulimCheFont(int pixelSize, bool bold);

}  // namespace velt::controls
