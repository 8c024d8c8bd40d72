/*
 * Implements the three-column grid. Rows are fixed arrays of strings in rows_, and a cell handle
 * reaches back into those rows by its indices. Each change to text, row count, current row or
 * focus goes through Notify to the single onChange_ hook. SetRowCount and Clear share RowsChanged,
 * which also drops a current row that no longer exists.
 */
#include "update/real_grid.h"

#include <charconv>
#include <cstdint>

namespace velt::update {

namespace {

// Builds, for example, "Cells col bounds error[7]" from "Cells col" and 7.
std::string BoundsText(const char* what, int index) {
    return std::string(what) + " bounds error[" + std::to_string(index) + "]";
}

}  // namespace

const std::string& TRealGridCell::AsString() const {
    // There is no check here: the indices were checked when Cells made the handle, so the row must
    // still exist.
    return grid_->rows_[static_cast<size_t>(row_)][static_cast<size_t>(col_)];
}

void TRealGridCell::SetAsString(std::string text) {
    std::string& cell = grid_->rows_[static_cast<size_t>(row_)][static_cast<size_t>(col_)];
    // An equal text returns before Notify, so writing the same text twice gives one Cell change.
    if (cell == text) return;
    cell = std::move(text);
    grid_->Notify({GridChange::Kind::Cell, col_, row_});
}

int TRealGridCell::AsInteger() const {
    const std::string& text = AsString();
    if (text.empty()) return 0;
    // A leading '+' is accepted as a sign; from_chars only takes '-'.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // "+12" skips the '+' and parses "12". A lone "+" is not skipped, and "+-1" is not skipped
    // either, so from_chars meets the '+' and fails.
    if (*first == '+' && text.size() > 1 && first[1] != '-') ++first;
    int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value, 10);
    // Out of the int32 range ("2147483648") is an error. An unread tail ("12a", "12 ") fails the
    // end check.
    if (error != std::errc() || end != last)
        throw GridConvertError("'" + text + "' is not a valid integer value");
    return value;
}

void TRealGrid::SetRowCount(int count) {
    if (count < 0) throw GridError(BoundsText("RowCount", count));
    // An unchanged count sends no notification.
    if (count == RowCount()) return;
    rows_.resize(static_cast<size_t>(count));
    RowsChanged();
}

void TRealGrid::Clear() {
    // Clearing an empty grid notifies nothing.
    if (rows_.empty()) return;
    rows_.clear();
    RowsChanged();
}

void TRealGrid::AppendRow(bool, bool, bool) {
    rows_.emplace_back();
    // No RowsChanged is needed: adding a row cannot remove the current one.
    Notify({GridChange::Kind::Rows});
}

void TRealGrid::CheckIndices(int col, int row) const {
    // The column is checked first, so (5, 9) reports the column.
    if (col < 0 || col >= ColumnCount) throw GridError(BoundsText("Cells col", col));
    if (row < 0 || row >= RowCount()) throw GridError(BoundsText("Cells row", row));
}

TRealGridCell TRealGrid::Cells(int col, int row) {
    CheckIndices(col, row);
    return TRealGridCell(*this, col, row);
}

const std::string& TRealGrid::CellText(int col, int row) const {
    CheckIndices(col, row);
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TRealGrid::SetRow(int row) {
    if (row < 0 || row >= RowCount()) throw GridError(BoundsText("Row", row));
    currentRow_ = row;
    // This notifies even when the row was already current.
    Notify({GridChange::Kind::CurrentRow, -1, row});
}

void TRealGrid::SetFocus() { Notify({GridChange::Kind::Focus}); }

void TRealGrid::RowsChanged() {
    // For example, current row 2 and SetRowCount(0) give -1.
    if (currentRow_ >= RowCount()) currentRow_ = -1;
    Notify({GridChange::Kind::Rows});
}

void TRealGrid::Notify(GridChange change) const {
    if (onChange_) onChange_(change);
}

}  // namespace velt::update
