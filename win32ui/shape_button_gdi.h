// The shape button painted with GDI: the same geometry, bands and colours as the Qt
// control (controls/shape_button_geometry.h, controls/gradient_bands.h), drawn with
// regions, solid brushes, a stretched off-screen bitmap and DrawTextW. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "controls/shape_button_geometry.h"

namespace velt::win32ui {

// The colour as GDI takes it, system colours resolved as the controls resolve them.
COLORREF ToColorRef(velt::controls::TColor color);

// What the caption is drawn with: the text (a carriage return breaks a line, an
// ampersand underlines the next character), its font (none: the DC's) and a picture
// drawn at its own size in the top-left corner (none: no picture).
struct ShapeButtonContent {
    std::wstring caption;
    HFONT font = nullptr;
    HBITMAP graphic = nullptr;
};

// Paints a width × height button into dc with its top-left corner at the DC's origin.
// The DC's state (objects, clip, colours, modes) is as it was when this returns.
void PaintShapeButton(HDC dc, int width, int height, const velt::controls::ShapeButtonLook& look,
                      const ShapeButtonContent& content);

}  // namespace velt::win32ui
