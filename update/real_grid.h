// The file-list grid as data: three text columns, rows appended at the end, a current
// row, and the bounds and conversion errors the update steps rely on. A Qt view shows
// it through the change hook; the grid itself knows nothing of painting.
#pragma once

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velt::update {

// An index outside the grid: "Cells col bounds error[7]", "Cells row bounds error[3]".
class GridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cell text that is not a 32-bit decimal integer, read with AsInteger.
class GridConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What changed, for the view. For Cell, col and row name the cell; for CurrentRow,
// row is the new current row; otherwise both are -1.
struct GridChange {
    enum class Kind {
        Rows,        // rows were added or removed (RowCount, Clear, AppendRow)
        Cell,        // one cell's text changed
        CurrentRow,  // Row was written: highlight it and scroll it into view
        Focus,       // SetFocus: the view should take the keyboard focus
    };
    Kind kind;
    int col = -1;
    int row = -1;
};

class TRealGrid;

// One cell, as Cells(col, row) gives it. Holds the grid and the indices, which were
// checked when it was made; it stays valid while the grid keeps that row.
class TRealGridCell {
public:
    // The text (CP949), empty for an empty cell.
    const std::string& AsString() const;
    // Stores the text; the view is told only when it differs.
    void SetAsString(std::string text);
    // The text as a 32-bit decimal integer (optional sign, digits, nothing else);
    // an empty cell reads 0. Throws GridConvertError.
    int AsInteger() const;

private:
    friend class TRealGrid;
    TRealGridCell(TRealGrid& grid, int col, int row) : grid_(&grid), col_(col), row_(row) {}
    TRealGrid* grid_;
    int col_;
    int row_;
};

class TRealGrid {
public:
    static constexpr int ColumnCount = 3;
    using RowCells = std::array<std::string, ColumnCount>;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Writing 0 removes all rows; a larger count adds empty rows at the end or drops
    // rows from the end. A negative count is a GridError.
    void SetRowCount(int count);

    // Removes all rows (there is no cell editor to end).
    void Clear();

    // Adds one empty row at the end; it is then row RowCount() - 1. The grid has no
    // column defaults, no inserted-row state and no new-row event, so the three flags
    // (always passed as true, false, false) change nothing.
    void AppendRow(bool fillDefaults, bool markInserted, bool raiseNewRowEvent);

    // The cell at a 0-based column and row. Throws GridError, column checked first.
    TRealGridCell Cells(int col, int row);
    const std::string& CellText(int col, int row) const;  // the same check, read only

    // The current, highlighted row; -1 while none was set (or after its row vanished).
    int Row() const { return currentRow_; }
    // Makes the row current. Throws GridError "Row bounds error[n]" outside the rows.
    void SetRow(int row);

    // Asks the view to take the focus.
    void SetFocus();

    // The view's hook; called after every change. One listener; empty for none.
    void SetOnChange(std::function<void(const GridChange&)> onChange) {
        onChange_ = std::move(onChange);
    }

private:
    friend class TRealGridCell;
    void CheckIndices(int col, int row) const;
    void Notify(GridChange change) const;
    void RowsChanged();

    std::vector<RowCells> rows_;
    int currentRow_ = -1;
    std::function<void(const GridChange&)> onChange_;
};

}  // namespace velt::update
