/*
 * Provides the window's own panel and label child classes, and helpers that register classes and
 * create child controls. Colours are kept as window properties holding COLORREF + 1, so black (0)
 * is stored as 1 and still differs from an unset property, which GetPropW returns as null. A panel
 * also keeps its solid brush as a property and deletes it on WM_NCDESTROY. Panels fill their
 * background, answer WM_CTLCOLORSTATIC and WM_CTLCOLORBTN for standard children, and pass
 * WM_COMMAND and WM_NOTIFY up to the root window. A label fills itself with its parent panel's
 * brush and draws one line of text in its own font and colour, for painting as well as for
 * WM_PRINTCLIENT.
 */
#include "win32ui/panel_window.h"

#include "win32ui/shape_button_gdi.h"

namespace velt::win32ui {

namespace {

constexpr wchar_t kPanelClass[] = L"VeltPanel";
constexpr wchar_t kColorProperty[] = L"VeltColor";
constexpr wchar_t kBrushProperty[] = L"VeltBrush";
constexpr wchar_t kLabelClass[] = L"VeltLabel";
constexpr wchar_t kFontProperty[] = L"VeltFont";

// Undoes the +1 stored with the colour; a stored 1 reads back as black, 0.
COLORREF ColorProperty(HWND hwnd) {
    return static_cast<COLORREF>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, kColorProperty)) - 1);
}

// The parent panel's brush is filled in first, so the label shows the panel's colour behind its
// text. Without that brush the background is left untouched. At most 511 characters are drawn.
// SaveDC and RestoreDC keep the font, colour and mode from staying in a DC handed in by
// WM_PRINTCLIENT.
void PaintLabel(HWND label, HDC dc) {
    RECT client;
    GetClientRect(label, &client);
    const HWND parent = GetParent(label);
    if (const auto brush = static_cast<HBRUSH>(GetPropW(parent, kBrushProperty))) FillRect(dc, &client, brush);
    wchar_t text[512];
    const int length = GetWindowTextW(label, text, 512);
    const int saved = SaveDC(dc);
    if (const auto font = static_cast<HFONT>(GetPropW(label, kFontProperty))) SelectObject(dc, font);
    SetTextColor(dc, ColorProperty(label));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, length, &client, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Erasing is skipped because WM_PAINT fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            PaintLabel(hwnd, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        // Paints into the DC the sender passes, so the label also appears when its parent is
        // printed into a picture.
        case WM_PRINTCLIENT: PaintLabel(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
        // The font is only remembered, not owned. The label redraws only when the low word of
        // lParam asks for it.
        case WM_SETFONT:
            SetPropW(hwnd, kFontProperty, reinterpret_cast<HANDLE>(wParam));
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(hwnd, kFontProperty));
        // The default procedure stores the text, and the invalidation makes the new text show.
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        // The properties are removed but the font is not deleted, since the label never created
        // it.
        case WM_NCDESTROY:
            RemovePropW(hwnd, kFontProperty);
            RemovePropW(hwnd, kColorProperty);
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HBRUSH PanelBrush(HWND panel) { return static_cast<HBRUSH>(GetPropW(panel, kBrushProperty)); }

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(hwnd, &client);
            // Fills with the panel's brush; returning 1 tells Windows the background is erased.
            FillRect(reinterpret_cast<HDC>(wParam), &client, PanelBrush(hwnd));
            return 1;
        }
        case WM_PRINTCLIENT: {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, PanelBrush(hwnd));
            return 0;
        }
        // Applies only to standard STATIC and BUTTON children. The child's own colour property, if
        // set, becomes the text colour. The text is drawn transparently, and the returned panel
        // brush fills the child's background, so the child shows the panel's colour.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            const HWND child = reinterpret_cast<HWND>(lParam);
            if (GetPropW(child, kColorProperty))
                SetTextColor(dc, static_cast<COLORREF>(reinterpret_cast<UINT_PTR>(GetPropW(child, kColorProperty)) - 1));
            SetBkColor(dc, static_cast<COLORREF>(reinterpret_cast<UINT_PTR>(GetPropW(hwnd, kColorProperty)) - 1));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(PanelBrush(hwnd));
        }
        case WM_COMMAND:
        case WM_NOTIFY:
            // Panels may be nested, so notifications go straight to the root window, and its
            // answer is returned unchanged.
            return SendMessageW(GetAncestor(hwnd, GA_ROOT), message, wParam, lParam);
        case WM_NCDESTROY:
            // The panel owns the brush created in CreatePanel, so it is deleted here, when the
            // window is finally gone.
            DeleteObject(PanelBrush(hwnd));
            RemovePropW(hwnd, kBrushProperty);
            RemovePropW(hwnd, kColorProperty);
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterChildClass(const wchar_t* className, WNDPROC proc, const wchar_t* cursor) {
    WNDCLASSW known{};
    // A class already registered in this module is left alone, so every create call can ask for
    // its class.
    if (GetClassInfoW(GetModuleHandleW(nullptr), className, &known)) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.lpszClassName = className;
    RegisterClassW(&wc);  // a failure shows when the window is made
}

HWND CreatePanel(HWND parent, const Place& place, velt::controls::TColor color, const wchar_t* name) {
    RegisterChildClass(kPanelClass, PanelProc, IDC_ARROW);
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation step into the panel's children.
    const HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, name,
                                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left, place.top,
                                       place.width, place.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    const COLORREF rgb = ToColorRef(color);
    // Stored plus one; for example, RGB(0, 0, 0) is stored as 1.
    SetPropW(panel, kColorProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(rgb) + 1));
    SetPropW(panel, kBrushProperty, CreateSolidBrush(rgb));
    return panel;
}

void SetLabelColor(HWND label, velt::controls::TColor color) {
    SetPropW(label, kColorProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(ToColorRef(color)) + 1));
}

HWND CreateLabel(HWND parent, const wchar_t* text, const Place& place, HFONT font, velt::controls::TColor color) {
    RegisterChildClass(kLabelClass, LabelProc, IDC_ARROW);
    // CreateChild sends the font before the colour is set, so the label's colour property exists
    // only after this returns.
    const HWND label = CreateChild(parent, kLabelClass, text, 0, place, 0, font);
    SetLabelColor(label, color);
    return label;
}

HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, const Place& place,
                 int id, HFONT font) {
    // For a WS_CHILD window, the HMENU argument carries the control's id.
    const HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                       place.width, place.height, parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                       nullptr);
    // The font is sent with FALSE, so it is set without a redraw request.
    if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

}  // namespace velt::win32ui
