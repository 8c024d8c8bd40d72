// The window's fonts for GDI. Its face is the Korean fixed-pitch "굴림체" (GulimChe);
// where Windows does not have it (under Wine), the first of the Korean stand-ins found:
// NanumGothicCoding, as on Linux, then any face with the Hangul character set.
// Windows only.
#pragma once

#include <windows.h>

#include <string>

namespace velt::win32ui {

// The face used for "굴림체" on this system.
const std::wstring& GulimCheFace();

// "굴림체" at a character height in pixels, without smoothing (the face was drawn with
// crisp bitmap glyphs at these sizes). The caller deletes it.
HFONT CreateGulimCheFont(int pixelSize, bool bold);

}  // namespace velt::win32ui
