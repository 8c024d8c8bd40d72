// The window's file-list grid on the Windows API: a list view in report mode showing
// one TRealGrid of the update engine, with the three columns ("파일명", "크기",
// "최종변경일"; 121, 61 and 131 pixels; left, right and centre aligned), whole rows
// selected on pale blue with black text and kept visible without the focus, 18-pixel
// rows in "굴림체". The data stays in the TRealGrid; the list view asks for each cell as
// it paints (a virtual list) and follows the grid's change hook: rows, cells, the
// current row (highlighted and scrolled into view) and the focus. Windows only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/window_geometry.h"
#include "update/real_grid.h"

namespace velt::win32ui {

class FileGridListView {
public:
    // Hooks itself to the grid's change notification; the grid must outlive it.
    FileGridListView(velt::update::TRealGrid& grid, HWND parent, const velt::app::window_geometry::Place& place,
                     HFONT font);
    ~FileGridListView();
    FileGridListView(const FileGridListView&) = delete;
    FileGridListView& operator=(const FileGridListView&) = delete;

    HWND Handle() const { return hwnd_; }

    // The list view's notifications, which the top-level window hands on: true when
    // handled, with *result the answer.
    bool Notify(const NMHDR& header, LRESULT* result);

    // What the list view shows (UTF-16), for the tests' eyes.
    int ShownRows() const;
    int SelectedRow() const;  // -1 for none
    int TopRow() const;
    int VisibleRows() const;

private:
    void GridChanged(const velt::update::GridChange& change);

    velt::update::TRealGrid& grid_;
    HWND hwnd_ = nullptr;
    HIMAGELIST rowHeight_ = nullptr;
    std::wstring cellText_;  // what the last cell request was answered with
};

}  // namespace velt::win32ui
