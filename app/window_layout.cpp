// The launcher window's components: where each sits, how it looks, and the tab order.
// Positions are in pixels of the parent's client area, as the window was designed at
// 96 dots per inch; the window itself does not resize.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include "app/window_file_grid.h"
#include "app/window_form.h"
#include "app/window_geometry.h"
#include "app/window_icon.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/km_panel.h"
#include "controls/shape_button.h"
#include "platform/codepage.h"

namespace velt::app {

namespace {

using namespace velt::controls;

namespace layout = window_geometry;

// Takes the size from the view, so the text needs no terminating null.
QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The name must match an entry of the layout table; the place is that table's, in the parent's
// pixels.
QRect At(std::string_view name) {
    const layout::Place p = layout::PlaceOf(name);
    return QRect(p.left, p.top, p.width, p.height);
}

void SetTextColor(QWidget* widget, TColor color) {
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, ToQColor(color));
    colors.setColor(QPalette::Text, ToQColor(color));
    // Sets all three text roles, so labels, edit text and button text take the colour alike.
    colors.setColor(QPalette::ButtonText, ToQColor(color));
    widget->setPalette(colors);
}

// A label as the window's labels are: transparent, its text from the top left.
QLabel* MakeLabel(QWidget* parent, const char* name, const QFont& font, TColor color) {
    auto* label = new QLabel(Text(layout::TextOf(name)), parent);
    label->setObjectName(name);
    label->setGeometry(At(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setWordWrap(false);
    SetTextColor(label, color);
    return label;
}

TPanel* MakeWhitePanel(QWidget* parent, const char* name) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->setGeometry(At(name));
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetColor(clWhite);
    return panel;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name) {
    auto* radio = new QRadioButton(Text(layout::TextOf(name)), parent);
    radio->setObjectName(name);
    radio->setGeometry(At(name));
    return radio;
}

}  // namespace

void TVeltControlF1::CreateComponents() {
    const QFont windowFont = GulimCheFont(layout::kFontPixels, true);

    // The window: fixed size, minimise but no maximise, white, flat.
    setObjectName(layout::kWindowName);
    // CustomizeWindowHint keeps only the buttons listed, so there is no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(layout::kClientWidth, layout::kClientHeight);
    setFont(windowFont);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ToQColor(clWindow));
    colors.setColor(QPalette::WindowText, ToQColor(clWindowText));
    setPalette(colors);
    // Without auto-fill, the Window colour set above would not be painted behind the children.
    setAutoFillBackground(true);
    setWindowIcon(WindowIcon());

    // Made first, as in the layout table, so the widgets made after it stack above it. Panel3
    // spans x 0 to 333 and this grid starts at 332, so Panel3 covers its first two pixel columns.
    rgd_Compare = new FileGridView(Data().rgd_Compare, this);
    rgd_Compare->setObjectName("rgd_Compare");
    rgd_Compare->setGeometry(At("rgd_Compare"));

    Panel3 = MakeWhitePanel(this, "Panel3");
    // The grid lives in the controller's data, not in the view; the window deletes its child
    // widgets before the controller goes.
    rgd_Local = new FileGridView(Data().rgd_Local, Panel3);
    rgd_Local->setObjectName("rgd_Local");
    rgd_Local->setGeometry(At("rgd_Local"));
    rgd_Server_List = new FileGridView(Data().rgd_Server_List, Panel3);
    rgd_Server_List->setObjectName("rgd_Server_List");
    // rgd_Local spans y 0 to 152 and this grid starts at 152, so the two share one pixel row, and
    // this grid, made later, is painted over it.
    rgd_Server_List->setGeometry(At("rgd_Server_List"));

    Panel2 = MakeWhitePanel(this, "Panel2");
    const QFont labelFont = GulimCheFont(layout::kFontPixels, true);
    Label1 = MakeLabel(Panel2, "Label1", labelFont, layout::kLabel1Color);
    Label2 = MakeLabel(Panel2, "Label2", windowFont, clWindowText);
    Lbl_network = MakeLabel(Panel2, "Lbl_network", labelFont, layout::kLblNetworkColor);
    Label3 = MakeLabel(Panel2, "Label3", labelFont, layout::kLabel3Color);

    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(At("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    // Kept out of the focus chain; it only shows progress.
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    edt_HomeDir = new QLineEdit(Panel2);
    edt_HomeDir->setObjectName("edt_HomeDir");
    edt_HomeDir->setGeometry(At("edt_HomeDir"));
    // Disabled, so the path is shown but cannot be edited or focused.
    edt_HomeDir->setEnabled(false);
    // Flat, as every control of the window: a single line, no sunken edge; the text
    // of the disabled box stays readable on white.
    edt_HomeDir->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid rgb(172, 168, 153); background: white;"
        " color: rgb(109, 109, 109); padding: 0px 1px; }"));

    Pnl_network = new TKmPanel(this);
    Pnl_network->setObjectName("Pnl_network");
    Pnl_network->setGeometry(At("Pnl_network"));
    Pnl_network->SetBevelOuter(TBevelCut::bvNone);
    Pnl_network->SetColor(layout::kProfilePanelColor);

    PBR_update = new TShapeButton(Pnl_network);
    PBR_update->setObjectName("PBR_update");
    PBR_update->setGeometry(At("PBR_update"));
    PBR_update->SetShape(TShapeType::stRoundRect);
    PBR_update->SetBrushColor(RgbColor(247, 247, 247));
    PBR_update->SetPenColor(RgbColor(201, 201, 201));
    PBR_update->SetGradientStyle(TGradientStyle::gsEzButton);
    PBR_update->SetGradientColor1(clWhite);
    PBR_update->SetGradientColor2(clSilver);
    PBR_update->SetAlignment(TAlignment::taCenter);
    PBR_update->SetTextLayOut(TTextLayout::tlCenter);
    PBR_update->setFont(GulimCheFont(12, true));
    PBR_update->SetFontColor(clBlack);
    PBR_update->SetCursor(crHandPoint);
    PBR_update->SetCaption(Text(layout::TextOf("PBR_update")));
    PBR_update->SetKeepFrame(true);
    // The button's click runs the same handler as the form's, which stores the checked profile
    // before calling the controller.
    PBR_update->OnClick = [this](TShapeButton&) { PBR_updateClick(); };

    GroupBox2 = new QGroupBox(Text(layout::TextOf("GroupBox2")), Pnl_network);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(At("GroupBox2"));
    RadioButton2 = MakeRadio(GroupBox2, "RadioButton2");
    RadioButton3 = MakeRadio(GroupBox2, "RadioButton3");
    RadioButton1 = MakeRadio(GroupBox2, "RadioButton1");
    // Checked before the toggled handlers below are connected, so this writes nothing to the
    // controller's data; ShowData, run after CreateComponents, brings the buttons in line with the
    // data.
    RadioButton1->setChecked(true);
    // The person's choice is the controller's data as soon as it is made.
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3})
        connect(radio, &QRadioButton::toggled, this, [this] { Data().CheckedProfile = CheckedProfile(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Set up stopped; SetTimer starts it and stops it for the controller, and each tick goes to
    // Timer1Timer.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TVeltControlF1::Timer1Timer);

    // Tab order: the panels' grids first (Panel3, then Panel2 with nothing to focus),
    // then rgd_Compare, then the profile panel's buttons.
    setTabOrder(rgd_Local, rgd_Server_List);
    // Each call places the second widget directly after the first, building one chain from
    // rgd_Local to RadioButton1.
    setTabOrder(rgd_Server_List, rgd_Compare);
    setTabOrder(rgd_Compare, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton1);
}

}  // namespace velt::app
