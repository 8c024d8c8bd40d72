/*
 * Wraps the GDI shape-button painter in a Win32 child window that behaves as a push button. The
 * constructor registers the class and creates the window with the object as its creation
 * parameter. The static Proc ties the handle to the object at WM_NCCREATE through GWLP_USERDATA
 * and forwards every later message to OnMessage. PaintInto composes background and button off
 * screen and copies them in one blit. Mouse messages drive look_.pressed: a left press captures
 * the mouse and sets it, losing capture clears it, and a release inside the client area after a
 * press calls OnClick.
 */
#include "win32ui/shape_button_window.h"

#include <windowsx.h>

#include "win32ui/panel_window.h"

namespace velt::win32ui {

namespace {
constexpr wchar_t kClass[] = L"VeltShapeButton";
}

ShapeButtonWindow::ShapeButtonWindow(HWND parent, const velt::app::window_geometry::Place& place,
                                     const velt::controls::ShapeButtonLook& look, ShapeButtonContent content,
                                     velt::controls::TColor background)
    : look_(look), content_(std::move(content)), background_(background) {
    RegisterChildClass(kClass, Proc, IDC_HAND);
    // this travels as lpCreateParams, so Proc can attach the object before CreateWindowExW
    // returns.
    hwnd_ = CreateWindowExW(0, kClass, content_.caption.c_str(), WS_CHILD | WS_VISIBLE, place.left, place.top,
                            place.width, place.height, parent, nullptr, GetModuleHandleW(nullptr), this);
}

ShapeButtonWindow::~ShapeButtonWindow() {
    if (hwnd_) {
        // Clearing the user data first makes messages sent during DestroyWindow fall through to
        // DefWindowProcW in Proc, instead of reaching an object being destroyed.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void ShapeButtonWindow::PaintInto(HDC dc) const {
    RECT client;
    GetClientRect(hwnd_, &client);
    // Drawn off screen first, so the button never flickers.
    const HDC buffer = CreateCompatibleDC(dc);
    // The bitmap matches the client size. The parent colour is filled first, so corners the shape
    // leaves bare show the background rather than stale bits.
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    const HGDIOBJ previous = SelectObject(buffer, bitmap);
    const HBRUSH fill = CreateSolidBrush(ToColorRef(background_));
    FillRect(buffer, &client, fill);
    DeleteObject(fill);
    PaintShapeButton(buffer, client.right, client.bottom, look_, content_);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    // The old bitmap is selected back first, because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(buffer, previous);
    DeleteObject(bitmap);
    DeleteDC(buffer);
}

LRESULT CALLBACK ShapeButtonWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The creation parameter arrives with WM_NCCREATE. hwnd_ is set here because OnMessage
        // handles messages before CreateWindowExW has returned the handle.
        auto* self = static_cast<ShapeButtonWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ShapeButtonWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages before WM_NCCREATE, and those after the destructor clears the pointer, have no
    // object and get default handling.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT ShapeButtonWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Nonzero tells Windows the background is handled. PaintInto covers the whole client area
        // anyway, so erasing would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd_, &ps);
            PaintInto(dc);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        // Pictures of the window ask for this message, with the target DC in wParam.
        case WM_PRINTCLIENT: PaintInto(reinterpret_cast<HDC>(wParam)); return 0;
        case WM_MOUSEMOVE:
            // tracking_ stops TrackMouseEvent from being requested again on every move until
            // WM_MOUSELEAVE ends the tracking.
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
                tracking_ = TrackMouseEvent(&track) != FALSE;
            }
            return 0;
        case WM_MOUSELEAVE: tracking_ = false; return 0;
        case WM_LBUTTONDOWN:
        // A double click is handled as a second press.
        case WM_LBUTTONDBLCLK:
            // Capture keeps WM_LBUTTONUP coming here even when the pointer is released outside the
            // button.
            SetCapture(hwnd_);
            look_.pressed = true;
            InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: {
            // Read before ReleaseCapture, because its WM_CAPTURECHANGED has already cleared the
            // flag by the time it returns.
            const bool wasPressed = look_.pressed;
            ReleaseCapture();  // WM_CAPTURECHANGED clears the pressed look
            RECT client;
            GetClientRect(hwnd_, &client);
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Only a release inside the client area fires the click. Dragging off and releasing at
            // (-3, 10) just restores the resting look.
            if (wasPressed && PtInRect(&client, at) && OnClick) OnClick();
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Any loss of capture, from the release or from another window, ends the pressed look.
            // The check avoids repainting when nothing changed.
            if (look_.pressed) {
                look_.pressed = false;
                InvalidateRect(hwnd_, nullptr, FALSE);
            }
            return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace velt::win32ui
