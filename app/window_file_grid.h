// The launcher window's file-list grid: a Qt view of the update engine's TRealGrid.
// Three text columns "파일명", "크기", "최종변경일" (121, 61 and 131 pixels; left, right
// and centre aligned), a 21-pixel title row on pale green with black lines, 18-pixel
// data rows, grey grid lines, whole rows selected on pale blue with black text, the
// selection kept visible without the focus. The grid's data stays in the TRealGrid; the
// view follows it through the grid's change hook.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "app/window_geometry.h"
#include "update/real_grid.h"

namespace velt::app {

class FileGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FileGridModel(velt::update::TRealGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Tells the views what changed in the grid.
    void GridChanged(const velt::update::GridChange& change);

private:
    velt::update::TRealGrid& grid_;
    int rows_ = 0;  // what the views were last told
};

class FileGridView : public QTableView {
    Q_OBJECT
public:
    // Hooks itself to the grid's change notification; the grid must outlive the view.
    FileGridView(velt::update::TRealGrid& grid, QWidget* parent = nullptr);
    ~FileGridView() override;

    static constexpr int kTitleRowHeight = window_geometry::kGridTitleRowHeight;
    static constexpr int kRowHeight = window_geometry::kGridRowHeight;
    static constexpr const int (&kColumnWidths)[3] = window_geometry::kGridColumnWidths;

    FileGridModel& Model() { return model_; }

protected:
    // Enter moves on to the next control, as Tab does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void GridChanged(const velt::update::GridChange& change);

    velt::update::TRealGrid& grid_;
    FileGridModel model_;
};

}  // namespace velt::app
