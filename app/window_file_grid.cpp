/*
 * Shows a TRealGrid in a QTableView through a table model that reads each cell from the grid when
 * asked and keeps only the row count it last reported. FileGridView builds its own FileGridModel,
 * puts in a hand-painted title row and one shared style for the grid-line colour, and hooks the
 * grid's change callback. Each change goes first to the model, which resets the views on a row
 * change or reports a single cell, and then to the view, which follows requests for the current
 * row and the focus. The hook is cleared in the view's destructor.
 */
#include "app/window_file_grid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include "controls/colors.h"
#include "controls/fonts.h"
#include "platform/codepage.h"

namespace velt::app {

using velt::update::GridChange;

namespace {

// Column must be 0 to 2, since it indexes the three-entry alignment table directly; Centre leaves
// the switch and takes the return below it.
Qt::Alignment AlignmentOf(int column) {
    switch (window_geometry::kGridAlignments[column]) {
        case window_geometry::CellAlign::Left: return Qt::AlignLeft | Qt::AlignVCenter;
        case window_geometry::CellAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
        case window_geometry::CellAlign::Centre: break;
    }
    return Qt::AlignHCenter | Qt::AlignVCenter;
}

// The application's style with the grid lines in the grid's own colour. A style sheet
// could say the same, but would send the painting of every cell through its rules.
class GridLinesInGridColour : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // QTableView reads this hint as a QRgb, so the colour's rgba value is returned as the int.
        if (hint == SH_Table_GridLineColor)
            return static_cast<int>(velt::controls::ToQColor(window_geometry::kGridLineColor).rgba());
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The title row: pale green titles framed in black lines (left of the first, right of
// each, below all), one black line along the top, white past the last title. Drawn
// here, not by a style sheet, which would add its rules to every title's painting.
class GridTitleRow : public QHeaderView {
public:
    explicit GridTitleRow(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);  // the titles, each through paintSection
        QPainter painter(viewport());
        const int width = viewport()->width();
        // The x in viewport pixels where the last title ends. With widths 121, 61 and 131 and no
        // scrolling, end is 313, and everything from 313 to the viewport's right edge is painted
        // white below the top line.
        const int end = length() - offset();
        if (end < width) painter.fillRect(QRect(end, 1, width - end, height() - 1), Qt::white);
        // Painted after the titles so the top line runs over them as one unbroken stroke.
        painter.fillRect(QRect(0, 0, width, 1), Qt::black);
    }

    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        if (!rect.isValid()) return;
        // Row 0 of the section is left for the top line drawn in paintEvent.
        const QRect face = rect.adjusted(0, 1, 0, 0);  // below the top line
        const bool first = visualIndex(section) == 0;
        painter->save();
        painter->fillRect(face, velt::controls::ToQColor(window_geometry::kGridTitleColor));
        // QRect::bottom() is top + height - 1, so this line takes the last pixel row of the face.
        painter->fillRect(QRect(face.left(), face.bottom(), face.width(), 1), Qt::black);
        painter->fillRect(QRect(face.right(), face.top(), 1, face.height()), Qt::black);
        // Only the leftmost visible title gets a left line; each later title uses the right line
        // of its neighbour.
        if (first) painter->fillRect(QRect(face.left(), face.top(), 1, face.height()), Qt::black);
        // The title centred between the lines.
        const QRect inside = face.adjusted(first ? 1 : 0, 0, -1, -1);
        const QAbstractItemModel* titles = model();
        const auto alignment = titles->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        painter->setPen(Qt::black);
        painter->drawText(inside, static_cast<int>(alignment),
                          titles->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
        painter->restore();
    }
};

// One for all grids; it goes with the application, after the last window.
QStyle* GridLineStyle() {
    // QPointer turns null if the style is ever deleted, and a new one is then made on the next
    // call.
    static QPointer<QStyle> style;
    if (!style) {
        style = new GridLinesInGridColour;
        // Parented to the application so it is deleted with it; the views that use it do not own
        // it.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

FileGridModel::FileGridModel(velt::update::TRealGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(grid.RowCount()) {}

int FileGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int FileGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : velt::update::TRealGrid::ColumnCount;
}

QVariant FileGridModel::data(const QModelIndex& index, int role) const {
    // Checks against the grid itself, not rows_, so a read that arrives after the grid shrank but
    // before the reset returns nothing.
    if (!index.isValid() || index.row() >= grid_.RowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(
                velt::platform::Cp949ToUtf8(grid_.CellText(index.column(), index.row())));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(AlignmentOf(index.column()));
        default:
            return {};
    }
}

QVariant FileGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the three horizontal titles exist; every other section and the vertical header give no
    // data.
    if (orientation != Qt::Horizontal || section < 0 || section >= 3) return {};
    if (role == Qt::DisplayRole) {
        const std::string_view title = window_geometry::kGridTitles[section];
        return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

void FileGridModel::GridChanged(const GridChange& change) {
    switch (change.kind) {
        case GridChange::Kind::Rows:
            // The grid has already changed; the views re-read everything.
            beginResetModel();
            rows_ = grid_.RowCount();
            endResetModel();
            break;
        case GridChange::Kind::Cell:
            // Rows beyond rows_ are not yet known to the views, so no index is made for them; the
            // next Rows change covers them.
            if (change.row < rows_) emit dataChanged(index(change.row, change.col), index(change.row, change.col));
            break;
        default:
            break;
    }
}

FileGridView::FileGridView(velt::update::TRealGrid& grid, QWidget* parent)
    : QTableView(parent), grid_(grid), model_(grid) {
    // Replaces the default header; the view parents and deletes it.
    setHorizontalHeader(new GridTitleRow(this));
    // The model is a member of the view, so it lives exactly as long as the view does.
    setModel(&model_);
    setFont(velt::controls::GulimCheFont(12, false));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);

    verticalHeader()->hide();
    // The vertical header is hidden but still sets the row height; Fixed keeps every row at
    // kRowHeight.
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* titles = horizontalHeader();
    titles->setFixedHeight(kTitleRowHeight);
    titles->setHighlightSections(false);
    titles->setSectionsClickable(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setFont(velt::controls::GulimCheFont(12, false));
    // Done after setModel, since column widths apply only once the header has its three sections.
    for (int c = 0; c < 3; ++c) setColumnWidth(c, kColumnWidths[c]);

    using velt::controls::ToQColor;
    QPalette colors = palette();
    // Active and Inactive get the same colours, so the selection looks the same whether or not the
    // grid has the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Base, Qt::white);
        colors.setColor(group, QPalette::Text, ToQColor(velt::controls::clWindowText));
        colors.setColor(group, QPalette::Highlight, ToQColor(window_geometry::kGridSelectionColor));
        colors.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    // The dark line of the sunken frame: the shade of the white background.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colors.setColor(group, QPalette::Dark, QColor(Qt::white).darker(150));
    setPalette(colors);
    setStyle(GridLineStyle());

    // The callback holds this view's pointer; the destructor clears it before the view goes.
    grid_.SetOnChange([this](const GridChange& change) { GridChanged(change); });
}

FileGridView::~FileGridView() { grid_.SetOnChange(nullptr); }

void FileGridView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // true moves to the next control, false (with Shift) to the previous one.
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QTableView::keyPressEvent(event);
}

void FileGridView::GridChanged(const GridChange& change) {
    // The model updates first, so the row check below sees the row count after a Rows change.
    model_.GridChanged(change);
    switch (change.kind) {
        case GridChange::Kind::CurrentRow:
            // Out-of-range rows, including negative ones, leave the selection as it is.
            if (change.row >= 0 && change.row < model_.rowCount()) {
                selectRow(change.row);
                scrollTo(model_.index(change.row, 0));
            }
            break;
        case GridChange::Kind::Focus:
            setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
    }
}

}  // namespace velt::app
