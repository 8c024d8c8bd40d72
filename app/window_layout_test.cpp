/*
 * Checks that the launcher window from MakeWindow is built as specified. It checks each named
 * widget's parent, geometry and text, the window's size, flags, colours and icon, and the look of
 * labels, panels, button and busy panel. For the three file grids it checks columns, headers,
 * selection and highlight, and that the views follow the rows held in the window's data. Grabbed
 * pictures are checked pixel by pixel for frame, grid lines and title row, and further tests check
 * the tab chain and Enter moving focus between grids. Each TEST_F builds a fresh window through
 * the WindowTest fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/window_file_grid.h"
#include "app/window_icon.h"
#include "app/window_test_support.h"
#include "controls/km_panel.h"
#include "controls/shape_button.h"
#include "controls/km_progress_bar.h"

namespace velt::app {
namespace {

using testing::WindowTest;

// Returns the visible text of the widget kinds the table names: text for labels, radio buttons and
// line edits, the title for group boxes, the caption for shape buttons. Any other widget gives an
// empty string, which is why panels, grids and bars are listed with "".
QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* radio = qobject_cast<QRadioButton*>(w)) return radio->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<velt::controls::TShapeButton*>(w)) return button->Caption();
    return {};
}

class WindowLayout : public WindowTest {};

// Geometries are relative to the parent widget, so RadioButton2 at (20, 24) is measured inside
// GroupBox2, which itself sits at (8, 10) inside Pnl_network.
TEST_F(WindowLayout, EveryComponentAtItsPlace) {
    TVeltControlF1& w = MakeWindow();
    struct Row {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* text;
    } rows[] = {
        {"rgd_Compare", "VeltControlF1", {332, 71, 333, 304}, ""},
        {"Panel3", "VeltControlF1", {0, 71, 334, 304}, ""},
        {"rgd_Local", "Panel3", {0, 0, 334, 153}, ""},
        {"rgd_Server_List", "Panel3", {0, 152, 334, 152}, ""},
        {"Panel2", "VeltControlF1", {0, 0, 665, 71}, ""},
        {"Label1", "Panel2", {9, 30, 28, 12}, "SIZE"},
        {"Label2", "Panel2", {12, 10, 35, 12}, "Local"},
        {"Lbl_network", "Panel2", {626, 29, 21, 12}, "VPN"},
        {"Label3", "Panel2", {505, 30, 98, 12}, "ver 20081127_1"},
        {"ProgressBar1", "Panel2", {9, 45, 644, 16}, ""},
        {"edt_HomeDir", "Panel2", {55, 6, 598, 18}, ""},
        {"Pnl_network", "VeltControlF1", {191, 131, 275, 142}, ""},
        {"PBR_update", "Pnl_network", {90, 92, 94, 39}, "연결"},
        {"GroupBox2", "Pnl_network", {8, 10, 252, 71}, "운영서버"},
        {"RadioButton2", "GroupBox2", {20, 24, 71, 17}, "H/W VPN"},
        {"RadioButton3", "GroupBox2", {150, 24, 62, 17}, "내부망"},
        {"RadioButton1", "GroupBox2", {20, 44, 73, 17}, "개발서버"},
    };
    for (const Row& row : rows) {
        auto* widget = w.findChild<QWidget*>(row.name);
        // ASSERT rather than EXPECT, because the following lines dereference the widget and its
        // parent.
        ASSERT_NE(widget, nullptr) << row.name;
        ASSERT_NE(widget->parentWidget(), nullptr) << row.name;
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent) << row.name;
        EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
        EXPECT_EQ(TextOf(widget).toStdString(), row.text) << row.name;
    }
}

TEST_F(WindowLayout, TheWindowItself) {
    TVeltControlF1& w = MakeWindow();
    EXPECT_EQ(w.objectName(), "VeltControlF1");
    EXPECT_EQ(w.size(), QSize(665, 375));
    // Equal minimum and maximum sizes pin the window at 665 by 375.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // no resizing
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.windowTitle().toStdString(), "(3008.03.19 19:00) 접속 방법을 선택해 주세요");
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(w.font().pixelSize(), 12);
    EXPECT_TRUE(w.font().bold());
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    for (QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)})
        EXPECT_TRUE(sizes.contains(size)) << size.width();
}

TEST_F(WindowLayout, LooksOfTheControls) {
    TVeltControlF1& w = MakeWindow();
    struct Look {
        QLabel* label;
        QColor color;
    } looks[] = {{w.Label1, Qt::blue}, {w.Lbl_network, Qt::red}, {w.Label3, Qt::blue}, {w.Label2, Qt::black}};
    for (const Look& look : looks) {
        EXPECT_EQ(look.label->palette().color(QPalette::WindowText), look.color) << look.label->text().toStdString();
        EXPECT_EQ(look.label->font().pixelSize(), 12);
        EXPECT_TRUE(look.label->font().bold());
    }
    // isVisibleTo checks only the ancestors up to the window, so this holds although the window
    // itself is never shown.
    EXPECT_TRUE(w.findChild<QWidget*>("Pnl_network")->isVisibleTo(&w));
    EXPECT_EQ(w.Pnl_network->Color(), velt::controls::clInactiveCaptionText);
    EXPECT_EQ(w.Pnl_network->BevelOuter(), velt::controls::TBevelCut::bvNone);
    EXPECT_EQ(w.Panel2->Color(), velt::controls::clWhite);
    EXPECT_EQ(w.Panel3->BevelOuter(), velt::controls::TBevelCut::bvNone);
    EXPECT_FALSE(w.edt_HomeDir->isEnabled());
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 100);
    EXPECT_TRUE(w.RadioButton1->isChecked());
    EXPECT_FALSE(w.RadioButton2->isChecked() || w.RadioButton3->isChecked());

    velt::controls::TShapeButton& b = *w.PBR_update;
    EXPECT_EQ(b.Shape(), velt::controls::TShapeType::stRoundRect);
    EXPECT_EQ(b.Brush().Color, velt::controls::RgbColor(247, 247, 247));
    EXPECT_EQ(b.Pen().Color, velt::controls::RgbColor(201, 201, 201));
    EXPECT_EQ(b.Pen().Style, velt::controls::TPenStyle::psSolid);  // KeepFrame
    EXPECT_EQ(b.GradientStyle(), velt::controls::TGradientStyle::gsEzButton);
    EXPECT_EQ(b.GradientColor1(), velt::controls::clWhite);
    EXPECT_EQ(b.GradientColor2(), velt::controls::clSilver);
    EXPECT_EQ(b.Cursor(), velt::controls::crHandPoint);
    EXPECT_TRUE(b.Enabled());

    // The busy panels sit centred on the window, hidden, above everything else.
    velt::controls::TKmProgressBar& busy = w.BusyPanel();
    // Centred on the 665 by 375 window: (665 - 200) / 2 = 232 and (375 - 64) / 2 = 155 after
    // integer division.
    EXPECT_EQ(busy.geometry(), QRect(232, 155, 200, 64));
    EXPECT_FALSE(busy.isVisibleTo(&w));
    // The last direct child in children order is drawn above its siblings, so being last puts the
    // busy panel over the grids and panels.
    EXPECT_EQ(w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last(), &busy);
}

TEST_F(WindowLayout, FileGrids) {
    TVeltControlF1& w = MakeWindow();
    // All three grids share one column layout whose widths add up to 121 + 61 + 131 = 313 pixels.
    for (FileGridView* grid : {w.rgd_Local, w.rgd_Server_List, w.rgd_Compare}) {
        const std::string name = grid->objectName().toStdString();
        QAbstractItemModel* model = grid->model();
        EXPECT_EQ(model->rowCount(), 0) << name;
        ASSERT_EQ(model->columnCount(), 3) << name;
        const char* titles[] = {"파일명", "크기", "최종변경일"};
        const int widths[] = {121, 61, 131};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString().toStdString(), titles[c]) << name;
            EXPECT_EQ(grid->columnWidth(c), widths[c]) << name;
        }
        EXPECT_EQ(grid->horizontalHeader()->height(), 21) << name;
        EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 18) << name;
        // Checked against the grid, because the grid is never shown and isVisible would be false
        // for every child.
        EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(grid)) << name;
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows) << name;
        EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection) << name;
        EXPECT_FALSE(grid->font().bold()) << name;
        // Active and Inactive get the same highlight, so selected rows keep their colour when
        // focus leaves the grid.
        for (auto group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(grid->palette().color(group, QPalette::Highlight), QColor(204, 217, 232)) << name;
    }
}

TEST_F(WindowLayout, GridShowsTheDataAndFollowsIt) {
    TVeltControlF1& w = MakeWindow();
    // Rows are added to the window's data, not the view; the view's model must reflect them
    // without any explicit refresh call.
    velt::update::TRealGrid& grid = w.Data().rgd_Compare;
    grid.AppendRow(true, false, false);
    grid.Cells(0, 0).SetAsString(testing::Cp("한글.exe.zip"));
    grid.Cells(1, 0).SetAsString("1024");
    grid.Cells(2, 0).SetAsString("2024-03-05 10:15:30");
    grid.AppendRow(true, false, false);
    grid.Cells(0, 1).SetAsString("VeltLog.exe.zip");
    QAbstractItemModel* model = w.rgd_Compare->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), "한글.exe.zip");
    EXPECT_EQ(model->index(0, 1).data().toString(), "1024");
    // Masked to the horizontal bits, so any vertical alignment flag the model adds does not affect
    // the comparison: the size column is right-aligned, the date column centred.
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(model->index(1, 0).data().toString(), "VeltLog.exe.zip");
    // Setting the data's current row must move the view's selection to exactly that one row.
    grid.SetRow(1);
    EXPECT_EQ(w.rgd_Compare->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w.rgd_Compare->selectionModel()->selectedRows().value(0).row(), 1);
    grid.SetRowCount(0);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(WindowLayout, GridLinesFrameAndTitleRowOfAGridWithRows) {
    TVeltControlF1& w = MakeWindow();
    velt::update::TRealGrid& grid = w.Data().rgd_Compare;
    for (int row = 0; row < 2; ++row) {
        grid.AppendRow(true, false, false);
        grid.Cells(0, row).SetAsString("VeltLog.exe.zip");
    }
    const QImage picture = w.rgd_Compare->grab().toImage();
    // The sunken frame: a grey line outside, a white one inside.
    EXPECT_EQ(picture.pixelColor(0, 30), QColor(170, 170, 170));
    EXPECT_EQ(picture.pixelColor(1, 30), QColor(255, 255, 255));
    // Grey grid lines: after the first column, and under the first row (the title row
    // is 21 pixels and a row 18, the frame 2).
    const int firstRowBottom = 2 + 21 + 18 - 1;
    // The first column covers x = 2 to 122, so its line is at x = 122.
    EXPECT_EQ(picture.pixelColor(2 + 121 - 1, 30), QColor(201, 201, 201));
    EXPECT_EQ(picture.pixelColor(60, firstRowBottom), QColor(201, 201, 201));
    EXPECT_EQ(picture.pixelColor(60, firstRowBottom - 1), QColor(255, 255, 255));

    // The title row inside the frame: a black line along the top, pale green titles
    // with black lines left of the first, right of each and below, white past the last.
    const QColor black(0, 0, 0), titleGreen(243, 249, 213), white(255, 255, 255);
    // lastEnd is 2 + 313 = 315, the first x past the three columns; lastEnd + 5 = 320 lies in the
    // area right of the last title, which must stay white.
    const int top = 2, bottom = 2 + 21 - 1, lastEnd = 2 + 121 + 61 + 131;
    struct Pixel {
        int x, y;
        QColor color;
    } pixels[] = {{60, top, black},          {lastEnd + 5, top, black},    {2, 10, black},
                  {3, 10, titleGreen},      {2 + 121 - 1, 10, black},     {2 + 121, 10, titleGreen},
                  {lastEnd - 1, 10, black}, {lastEnd + 5, 10, white},     {60, bottom, black},
                  {lastEnd + 5, bottom, white}};
    for (const Pixel& p : pixels) EXPECT_EQ(picture.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y;
    // The first title in black, centred between its lines (to the glyphs' own uneven
    // side bearings: a title put to one side would be tens of pixels off).
    int left = -1, right = -1;
    // Scans the inside of the first title cell, x from 3 to 121 and y from 3 to 21, and keeps the
    // leftmost and rightmost columns holding a black pixel.
    for (int x = 3; x < 2 + 121 - 1; ++x)
        for (int y = top + 1; y < bottom; ++y)
            if (picture.pixelColor(x, y) == black) {
                if (left < 0) left = x;
                right = x;
            }
    ASSERT_GE(left, 0) << "no title drawn";
    // Left gap is left - 3 and right gap is 121 - right; for example left 40 and right 83 give 37
    // and 38, a difference of 1, within the 3 allowed.
    EXPECT_LE(std::abs((left - 3) - (2 + 121 - 2 - right)), 3) << left << " " << right;
}

TEST_F(WindowLayout, TabOrder) {
    TVeltControlF1& w = MakeWindow();
    std::vector<std::string> chain;
    QWidget* start = w.rgd_Local;
    QWidget* at = start;
    // Walks the focus chain from rgd_Local, keeping enabled widgets that accept Tab focus. It
    // stops on returning to the start, or after 20 kept names so a chain that never comes back
    // cannot loop forever.
    do {
        if (at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)) chain.push_back(at->objectName().toStdString());
        at = at->nextInFocusChain();
    } while (at != start && chain.size() < 20);
    // Only the three grids and then the radio buttons, in this order, take Tab focus.
    const std::vector<std::string> expected = {"rgd_Local",    "rgd_Server_List", "rgd_Compare",
                                               "RadioButton2", "RadioButton3",    "RadioButton1"};
    EXPECT_EQ(chain, expected);
}

TEST(FileGrid, EnterMovesToTheNextControl) {
    velt::update::TRealGrid first, second;
    QWidget host;
    auto* a = new FileGridView(first, &host);
    auto* b = new FileGridView(second, &host);
    host.show();
    // Keyboard focus only lands in an active window, so the host must be active before setFocus
    // and the key clicks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    // Key_Enter with Shift goes back the other way, from the second grid to the first.
    QTest::keyClick(b, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), a);
}

TEST_F(WindowLayout, PictureWithTheProfilePanel) {
    TVeltControlF1& w = MakeWindow();
    w.Data().edt_HomeDir = "C:\\KELM\\BIN\\AU";
    // The data's home folder is set and RepaintNow is called before grabbing, so the picture is
    // taken after both.
    w.RepaintNow();
    const QImage picture = w.grab().toImage();
    ASSERT_EQ(picture.size(), QSize(665, 375));
    // The saved pictures are for looking at; none of the checks below read them.
    picture.save(VELT_PICTURE_DIR "/window_layout.png");
    WindowIconImage(48).save(VELT_PICTURE_DIR "/window_icon_48.png");
    // The profile panel's face, the connect button's white face and frame.
    EXPECT_EQ(picture.pixelColor(191 + 4, 131 + 130), QColor(216, 228, 248));
    EXPECT_EQ(picture.pixelColor(191 + 90 + 10, 131 + 92 + 10), QColor(255, 255, 255));
    EXPECT_EQ(picture.pixelColor(191 + 90 + 10, 131 + 92), QColor(201, 201, 201));
    // The grids' title row.
    EXPECT_EQ(picture.pixelColor(60, 71 + 10), QColor(243, 249, 213));
}

}  // namespace
}  // namespace velt::app
