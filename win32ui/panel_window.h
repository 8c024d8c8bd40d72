// The window's containers and labels on the Windows API: a flat panel of one colour
// that hands its children's notifications (WM_COMMAND, WM_NOTIFY) on to the top-level
// window and draws the labels on it in their own colour, transparent. Windows only.
#pragma once

#include <windows.h>

#include "app/window_geometry.h"
#include "controls/color_values.h"

namespace velt::win32ui {

using velt::app::window_geometry::Place;

// A child window of `parent` at `place`, filled with `color`.
HWND CreatePanel(HWND parent, const Place& place, velt::controls::TColor color, const wchar_t* name);

// The colour a label (a STATIC child of a panel) writes its text in.
void SetLabelColor(HWND label, velt::controls::TColor color);

// A label as the window's labels are: one line from the top left, no prefix
// characters, in its own colour on the panel's, painting itself also into pictures.
HWND CreateLabel(HWND parent, const wchar_t* text, const Place& place, HFONT font, velt::controls::TColor color);

// Registers one of the program's own child window classes; asking again for a class
// registered already does nothing.
void RegisterChildClass(const wchar_t* className, WNDPROC proc, const wchar_t* cursor);

// A child control at its place, by class name; the control's id is its table position.
HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, const Place& place,
                 int id, HFONT font);

}  // namespace velt::win32ui
