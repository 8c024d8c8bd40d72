#include "app/window_form.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "app/window_file_grid.h"
#include "app/window_log.h"
#include "app/window_progress.h"
#include "controls/km_panel.h"
#include "controls/km_progress_bar.h"
#include "controls/shape_button.h"
#include "platform/codepage.h"

namespace velt::app {

namespace {

using velt::platform::Cp949ToUtf8;

QString Show(const std::string& cp949) { return QString::fromStdString(Cp949ToUtf8(cp949)); }

void Log(const std::string& utf8) { LogWindowLine("window: " + utf8); }

// The window has its size before the service components put their busy panels on it.
velt::controls::TKmProgressBar* SizedWindowsBusyPanel(QWidget* window) {
    window->setFixedSize(665, 375);
    return new velt::controls::TKmProgressBar(window);
}

}  // namespace

TVeltControlF1::TVeltControlF1(WindowOptions options)
    : QWidget(nullptr),
      snapshotPath_(options.snapshotPath),
      // The service components come after the visual ones, and each puts its busy
      // panel on the window; only KmService1 ever calls.
      busyPanelSpare_(SizedWindowsBusyPanel(this)),
      busyPanel1_(new velt::controls::TKmProgressBar(this)),
      busySpare_(std::make_unique<velt::controls::KmServiceBusy>(*busyPanelSpare_)),
      busy1_(std::make_unique<velt::controls::KmServiceBusy>(*busyPanel1_)),
      controller_(std::make_unique<LauncherController>(*this, busy1_.get(), busySpare_.get(),
                                                       static_cast<ControllerOptions&&>(std::move(options)))),
      FOfficeCode(controller_->FOfficeCode),
      FConnectInf(controller_->FConnectInf),
      FLocalIP(controller_->FLocalIP),
      FLocalInfo(controller_->FLocalInfo) {
    CreateComponents();
    // The panels were made before the rest; they stay on top of it.
    busyPanelSpare_->raise();
    busyPanel1_->raise();
    ShowData();

    FormCreate();
}

TVeltControlF1::~TVeltControlF1() {
    // The grid views hold on to the grids in the controller's data, which goes before
    // the widget base would delete its children.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TVeltControlF1::PBR_updateClick() {
    Data().CheckedProfile = CheckedProfile();
    controller_->PBR_updateClick();
}

std::string TVeltControlF1::CheckedProfile() const {
    if (RadioButton1->isChecked()) return "1";
    if (RadioButton2->isChecked()) return "2";
    if (RadioButton3->isChecked()) return "3";
    return {};
}

void TVeltControlF1::CheckProfileButton(QRadioButton* button) {
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3}) {
        if (radio == button) continue;
        // A checked button of an exclusive group cannot be unchecked directly.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    if (button) button->setChecked(true);
    Data().CheckedProfile = CheckedProfile();
}

// ---- what the controller asks of the view --------------------------------------------

void TVeltControlF1::ShowMessage(const std::string& cp949Text) {
    QString text = Show(cp949Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

void TVeltControlF1::SetTimer(bool armed) {
    if (armed)
        Timer1->start();
    else
        Timer1->stop();
}

void TVeltControlF1::WaitFor(const std::function<void()>& call) {
    // The call runs on a thread of its own while this thread goes on with the event
    // loop; the loop ends when the call has. QApplication::quit ends every loop on
    // this thread, so the loop is entered again until the call is really done.
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    while (!done) loop.exec();
    worker.join();
    if (error) std::rethrow_exception(error);
}

void TVeltControlF1::CloseNow() { close(); }

void TVeltControlF1::CloseLater() {
    QTimer::singleShot(0, this, [this] { close(); });
}

// ---- showing the data ----------------------------------------------------------------

void TVeltControlF1::SetLabelText(QLabel* label, const std::string& cp949) {
    const QString text = Show(cp949);
    if (label->text() == text) return;
    label->setText(text);
    // The labels size themselves to their text.
    label->resize(std::max(label->sizeHint().width(), 1), label->height());
}

void TVeltControlF1::ShowData() {
    const LauncherWindowData& d = Data();
    setWindowTitle(Show(d.Caption));
    SetLabelText(Label1, d.Label1);
    SetLabelText(Lbl_network, d.Lbl_network);
    edt_HomeDir->setText(Show(d.edt_HomeDir));
    if (CheckedProfile() != d.CheckedProfile) {
        QRadioButton* button = d.CheckedProfile == "1"   ? RadioButton1
                               : d.CheckedProfile == "2" ? RadioButton2
                               : d.CheckedProfile == "3" ? RadioButton3
                                                         : nullptr;
        CheckProfileButton(button);
    }
    Pnl_network->setVisible(d.Pnl_network_Visible);

    const BarFigures bar = BarFiguresOf(d.ProgressBar1);
    ProgressBar1->setRange(bar.min, bar.max);
    ProgressBar1->setValue(bar.position);
}

void TVeltControlF1::RepaintNow() {
    ShowData();
    // Paints the parts that changed (the progress line, the bar, a grid row) now, as
    // the event loop would on its next turn; repaint() would redraw the whole window,
    // grids and all, at every step of an update.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &request);
}

// ---- showing and closing -------------------------------------------------------------

void TVeltControlF1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (QScreen* s = screen()) {
        const QRect area = s->geometry();
        const QRect frame = frameGeometry();
        move(area.center() - QPoint(frame.width() / 2, frame.height() / 2) +
             (pos() - frame.topLeft()));
    }
    FormShow();
}

void TVeltControlF1::closeEvent(QCloseEvent* event) {
    // During the sequence the window stays until the step under way is done; the
    // controller then closes it.
    if (!controller_->CloseRequested()) {
        event->ignore();
        return;
    }
    // A run still waiting to start must not start in a closed window.
    Timer1->stop();
    if (!closing_ && !snapshotPath_.empty()) {
        closing_ = true;
        ShowData();
        const QPixmap picture = grab();
        if (picture.save(QString::fromStdString(snapshotPath_), "PNG"))
            Log("snapshot saved to " + snapshotPath_);
        else
            Log("snapshot could not be saved to " + snapshotPath_);
    }
    QWidget::closeEvent(event);
}

}  // namespace velt::app
