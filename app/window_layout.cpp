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
#include "app/window_icon.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/km_panel.h"
#include "controls/shape_button.h"
#include "platform/codepage.h"

namespace velt::app {

namespace {

using namespace velt::controls;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

void SetTextColor(QWidget* widget, TColor color) {
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, ToQColor(color));
    colors.setColor(QPalette::Text, ToQColor(color));
    colors.setColor(QPalette::ButtonText, ToQColor(color));
    widget->setPalette(colors);
}

// A label as the window's labels are: transparent, its text from the top left.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& at, const char* caption,
                  const QFont& font, TColor color) {
    auto* label = new QLabel(Text(caption), parent);
    label->setObjectName(name);
    label->setGeometry(at);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setWordWrap(false);
    SetTextColor(label, color);
    return label;
}

TPanel* MakeWhitePanel(QWidget* parent, const char* name, const QRect& at) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->setGeometry(at);
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetColor(clWhite);
    return panel;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QRect& at, const char* caption) {
    auto* radio = new QRadioButton(Text(caption), parent);
    radio->setObjectName(name);
    radio->setGeometry(at);
    return radio;
}

}  // namespace

void TVeltControlF1::CreateComponents() {
    const QFont windowFont = GulimCheFont(12, true);

    // The window: fixed size, minimise but no maximise, white, flat.
    setObjectName("VeltControlF1");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(665, 375);
    setFont(windowFont);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ToQColor(clWindow));
    colors.setColor(QPalette::WindowText, ToQColor(clWindowText));
    setPalette(colors);
    setAutoFillBackground(true);
    setWindowIcon(WindowIcon());

    rgd_Compare = new FileGridView(Data().rgd_Compare, this);
    rgd_Compare->setObjectName("rgd_Compare");
    rgd_Compare->setGeometry(332, 71, 333, 304);

    Panel3 = MakeWhitePanel(this, "Panel3", QRect(0, 71, 334, 304));
    rgd_Local = new FileGridView(Data().rgd_Local, Panel3);
    rgd_Local->setObjectName("rgd_Local");
    rgd_Local->setGeometry(0, 0, 334, 153);
    rgd_Server_List = new FileGridView(Data().rgd_Server_List, Panel3);
    rgd_Server_List->setObjectName("rgd_Server_List");
    rgd_Server_List->setGeometry(0, 152, 334, 152);

    Panel2 = MakeWhitePanel(this, "Panel2", QRect(0, 0, 665, 71));
    Label1 = MakeLabel(Panel2, "Label1", QRect(9, 30, 28, 12), "SIZE", GulimCheFont(12, true), clBlue);
    Label2 = MakeLabel(Panel2, "Label2", QRect(12, 10, 35, 12), "Local", windowFont, clWindowText);
    Lbl_network =
        MakeLabel(Panel2, "Lbl_network", QRect(626, 29, 21, 12), "VPN", GulimCheFont(12, true), clRed);
    Label3 = MakeLabel(Panel2, "Label3", QRect(505, 30, 98, 12), "ver 20081127_1",
                       GulimCheFont(12, true), clBlue);

    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(9, 45, 644, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    edt_HomeDir = new QLineEdit(Panel2);
    edt_HomeDir->setObjectName("edt_HomeDir");
    edt_HomeDir->setGeometry(55, 6, 598, 18);
    edt_HomeDir->setEnabled(false);
    // Flat, as every control of the window: a single line, no sunken edge; the text
    // of the disabled box stays readable on white.
    edt_HomeDir->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid rgb(172, 168, 153); background: white;"
        " color: rgb(109, 109, 109); padding: 0px 1px; }"));

    Pnl_network = new TKmPanel(this);
    Pnl_network->setObjectName("Pnl_network");
    Pnl_network->setGeometry(191, 131, 275, 142);
    Pnl_network->SetBevelOuter(TBevelCut::bvNone);
    Pnl_network->SetColor(clInactiveCaptionText);

    PBR_update = new TShapeButton(Pnl_network);
    PBR_update->setObjectName("PBR_update");
    PBR_update->setGeometry(90, 92, 94, 39);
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
    PBR_update->SetCaption(Text("연결"));
    PBR_update->SetKeepFrame(true);
    PBR_update->OnClick = [this](TShapeButton&) { PBR_updateClick(); };

    GroupBox2 = new QGroupBox(Text("운영서버"), Pnl_network);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 10, 252, 71);
    RadioButton2 = MakeRadio(GroupBox2, "RadioButton2", QRect(20, 24, 71, 17), "H/W VPN");
    RadioButton3 = MakeRadio(GroupBox2, "RadioButton3", QRect(150, 24, 62, 17), "내부망");
    RadioButton1 = MakeRadio(GroupBox2, "RadioButton1", QRect(20, 44, 73, 17), "개발서버");
    RadioButton1->setChecked(true);
    // The person's choice is the controller's data as soon as it is made.
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3})
        connect(radio, &QRadioButton::toggled, this, [this] { Data().CheckedProfile = CheckedProfile(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TVeltControlF1::Timer1Timer);

    // Tab order: the panels' grids first (Panel3, then Panel2 with nothing to focus),
    // then rgd_Compare, then the profile panel's buttons.
    setTabOrder(rgd_Local, rgd_Server_List);
    setTabOrder(rgd_Server_List, rgd_Compare);
    setTabOrder(rgd_Compare, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton1);
}

}  // namespace velt::app
