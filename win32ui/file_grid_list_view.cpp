/*
 * Shows a TRealGrid in a virtual report list view: the view keeps only a row count and asks for
 * each cell's text through LVN_GETDISPINFOW, which Notify answers from the grid. The grid's change
 * callback keeps the row count, redrawing, selection and focus in step, and it is cleared in the
 * destructor before the window goes. The parent has to hand its WM_NOTIFY messages to Notify; the
 * column titles are drawn by a subclass procedure on the list view, because the header sends its
 * drawing requests to the list view.
 */
#include "win32ui/file_grid_list_view.h"

#include <commctrl.h>

#include "platform/codepage_win32.h"
#include "win32ui/shape_button_gdi.h"

namespace velt::win32ui {

namespace layout = velt::app::window_geometry;
using velt::update::GridChange;

namespace {

std::wstring Wide(std::string_view utf8) {
    // The first call only measures; an empty or unconvertible text gives size 0 and so an empty
    // string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// The column titles in the grid's own look: pale green, black lines, centred text.
// The header tells its list view how to draw them, so the list view is subclassed.
LRESULT CALLBACK TitleDrawingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_NOTIFY) {
        auto& draw = *reinterpret_cast<NMCUSTOMDRAW*>(lParam);
        // Only the custom drawing of this list view's own header is taken; every other message
        // goes on to the default procedure.
        if (draw.hdr.hwndFrom == ListView_GetHeader(hwnd) && draw.hdr.code == NM_CUSTOMDRAW) {
            // Asks the header for one drawing request per title.
            if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
                RECT cell = draw.rc;
                // The brush is made and deleted for each title; the black frame is drawn on the
                // same cell rectangle.
                const HBRUSH title = CreateSolidBrush(ToColorRef(layout::kGridTitleColor));
                FillRect(draw.hdc, &cell, title);
                DeleteObject(title);
                FrameRect(draw.hdc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                // Titles of up to 63 characters fit; a longer one is cut short.
                wchar_t text[64] = {};
                HDITEMW item{};
                item.mask = HDI_TEXT;
                item.pszText = text;
                item.cchTextMax = 64;
                Header_GetItem(draw.hdr.hwndFrom, static_cast<int>(draw.dwItemSpec), &item);
                SetBkMode(draw.hdc, TRANSPARENT);
                SetTextColor(draw.hdc, RGB(0, 0, 0));
                DrawTextW(draw.hdc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                // The header draws nothing of its own over this title.
                return CDRF_SKIPDEFAULT;
            }
        }
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

int ColumnFormat(layout::CellAlign align) {
    switch (align) {
        case layout::CellAlign::Left: return LVCFMT_LEFT;
        case layout::CellAlign::Right: return LVCFMT_RIGHT;
        case layout::CellAlign::Centre: break;
    }
    // Centre, and any value not listed in the switch, are drawn centred.
    return LVCFMT_CENTER;
}

}  // namespace

FileGridListView::FileGridListView(velt::update::TRealGrid& grid, HWND parent, const layout::Place& place,
                                   HFONT font)
    : grid_(grid) {
    // LVS_OWNERDATA makes the list virtual: rows hold no text of their own, and every cell is
    // asked for through Notify.
    hwnd_ = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA |
                                LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                            place.left, place.top, place.width, place.height, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    // A list view's rows are as high as its small images: an empty list of 18-pixel
    // images sets the row height.
    rowHeight_ = ImageList_Create(1, layout::kGridRowHeight, ILC_COLOR, 0, 1);
    ListView_SetImageList(hwnd_, rowHeight_, LVSIL_SMALL);
    // Three columns, matching the three grid columns that Notify answers for.
    for (int c = 0; c < 3; ++c) {
        std::wstring title = Wide(layout::kGridTitles[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = ColumnFormat(layout::kGridAlignments[c]);
        column.cx = layout::kGridColumnWidths[c];
        // The title string lives to the end of this pass, and the insert copies the text into the
        // column.
        column.pszText = title.data();
        column.iSubItem = c;
        SendMessageW(hwnd_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    // Subclass id 1 must match the RemoveWindowSubclass in the destructor.
    SetWindowSubclass(hwnd_, TitleDrawingProc, 1, 0);
    ListView_SetBkColor(hwnd_, RGB(255, 255, 255));
    ListView_SetTextBkColor(hwnd_, RGB(255, 255, 255));
    // At creation only the count is set, without repainting every row.
    ListView_SetItemCountEx(hwnd_, grid_.RowCount(), LVSICF_NOINVALIDATEALL);
    // The callback captures this; the destructor clears it before the view goes.
    grid_.SetOnChange([this](const GridChange& change) { GridChanged(change); });
}

FileGridListView::~FileGridListView() {
    // Cleared first, so that a grid change during teardown cannot reach a view being destroyed.
    grid_.SetOnChange(nullptr);
    if (IsWindow(hwnd_)) RemoveWindowSubclass(hwnd_, TitleDrawingProc, 1);
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    if (rowHeight_) ImageList_Destroy(rowHeight_);
}

void FileGridListView::GridChanged(const GridChange& change) {
    switch (change.kind) {
        case GridChange::Kind::Rows:
            // Rows may have been added, removed or moved, so the count is reset and the whole view
            // is repainted.
            ListView_SetItemCountEx(hwnd_, grid_.RowCount(), 0);
            InvalidateRect(hwnd_, nullptr, TRUE);
            break;
        case GridChange::Kind::Cell:
            // A cell change redraws only the row that holds it.
            ListView_RedrawItems(hwnd_, change.row, change.row);
            break;
        case GridChange::Kind::CurrentRow:
            // A row outside the grid leaves the selection as it is; otherwise every row is
            // deselected (-1) and only this one is selected and focused.
            if (change.row >= 0 && change.row < grid_.RowCount()) {
                ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
                ListView_SetItemState(hwnd_, change.row, LVIS_SELECTED | LVIS_FOCUSED,
                                      LVIS_SELECTED | LVIS_FOCUSED);
                // FALSE asks for the row to be scrolled fully into view.
                ListView_EnsureVisible(hwnd_, change.row, FALSE);
            }
            break;
        case GridChange::Kind::Focus:
            SetFocus(hwnd_);
            break;
    }
}

bool FileGridListView::Notify(const NMHDR& header, LRESULT* result) {
    if (header.hwndFrom != hwnd_) return false;
    if (header.code == LVN_GETDISPINFOW) {
        // The notification header is the first member of NMLVDISPINFOW, so the same address holds
        // the whole request.
        auto& info = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header));
        if ((info.item.mask & LVIF_TEXT) && info.item.iItem >= 0 && info.item.iItem < grid_.RowCount() &&
            info.item.iSubItem >= 0 && info.item.iSubItem < 3) {
            const std::string& cp949 = grid_.CellText(info.item.iSubItem, info.item.iItem);
            // When the CP949 text does not convert, each byte is widened as it stands, so ASCII
            // still shows correctly.
            cellText_ = velt::platform::Cp949ToWide(cp949).value_or(std::wstring(cp949.begin(), cp949.end()));
            // The copy is cut to the view's buffer of cchTextMax characters, its terminating NUL
            // included.
            lstrcpynW(info.item.pszText, cellText_.c_str(), info.item.cchTextMax);
        }
        *result = 0;
        return true;
    }
    if (header.code == NM_CUSTOMDRAW) {
        auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header));
        switch (draw.nmcd.dwDrawStage) {
            case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; return true;
            case CDDS_ITEMPREPAINT: {
                // The selection in the grid's own colours, focused or not.
                const int row = static_cast<int>(draw.nmcd.dwItemSpec);
                // The view's own selection state decides; CDIS_SELECTED and CDIS_FOCUS are cleared
                // so the system highlight does not cover the colours set here.
                if (ListView_GetItemState(hwnd_, row, LVIS_SELECTED) & LVIS_SELECTED) {
                    draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
                    draw.clrTextBk = ToColorRef(layout::kGridSelectionColor);
                    draw.clrText = RGB(0, 0, 0);
                } else {
                    draw.clrTextBk = RGB(255, 255, 255);
                    draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
                }
                *result = CDRF_NEWFONT;
                return true;
            }
            // Every other drawing stage is left to the view's default drawing.
            default: *result = CDRF_DODEFAULT; return true;
        }
    }
    // Any other notification from this view is left for the caller to handle.
    return false;
}

// After each grid change this is the grid's row count.
int FileGridListView::ShownRows() const { return ListView_GetItemCount(hwnd_); }
// -1 when no row is selected.
int FileGridListView::SelectedRow() const { return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); }
int FileGridListView::TopRow() const { return ListView_GetTopIndex(hwnd_); }
int FileGridListView::VisibleRows() const { return ListView_GetCountPerPage(hwnd_); }

}  // namespace velt::win32ui
