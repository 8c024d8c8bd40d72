// The shape button as a child window: painted by the GDI painter over its parent's
// colour, a hand cursor while the pointer is over it, the caption one pixel lower while
// the left button is held, and a click when the button is released over it. The
// launcher's connect button is the one user. Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/window_geometry.h"
#include "controls/shape_button_geometry.h"
#include "win32ui/shape_button_gdi.h"

namespace velt::win32ui {

class ShapeButtonWindow {
public:
    // The window is a child of parent at place; background is the parent's colour,
    // which shows where the shape does not cover the button.
    ShapeButtonWindow(HWND parent, const velt::app::window_geometry::Place& place,
                      const velt::controls::ShapeButtonLook& look, ShapeButtonContent content,
                      velt::controls::TColor background);
    ~ShapeButtonWindow();
    ShapeButtonWindow(const ShapeButtonWindow&) = delete;
    ShapeButtonWindow& operator=(const ShapeButtonWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    const velt::controls::ShapeButtonLook& Look() const { return look_; }
    bool Pressed() const { return look_.pressed; }

    std::function<void()> OnClick;

    // Paints the button into dc (the window's own painting and pictures of it).
    void PaintInto(HDC dc) const;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    velt::controls::ShapeButtonLook look_;
    ShapeButtonContent content_;
    velt::controls::TColor background_;
    bool tracking_ = false;
};

}  // namespace velt::win32ui
