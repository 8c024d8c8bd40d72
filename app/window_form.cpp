#include "app/window_form.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "app/ini_file.h"
#include "app/suite_programs.h"
#include "app/tmax_env.h"
#include "app/window_file_grid.h"
#include "app/window_log.h"
#include "app/window_release_check.h"
#include "controls/km_panel.h"
#include "controls/shape_button.h"
#include "platform/codepage.h"
#include "platform/winpath.h"
#include "service/km_progress_bar.h"
#include "update/download_updates.h"
#include "update/local_files.h"
#include "update/select_updates.h"
#include "update/server_list.h"

namespace velt::app {

TVeltControlF1* VeltControlF1 = nullptr;

namespace {

using velt::platform::Cp949ToUtf8;
using velt::platform::Utf8ToCp949;

constexpr char kProfileFile[] = "C:\\Kelm\\bin\\kelm_ini.ini";
constexpr char kInstallFolder[] = "C:\\KELM\\BIN\\AU";

const std::string& Cp949(const char* utf8) {
    // The program's own texts, converted once.
    static thread_local std::map<const char*, std::string> converted;
    auto it = converted.find(utf8);
    if (it == converted.end()) it = converted.emplace(utf8, Utf8ToCp949(utf8)).first;
    return it->second;
}

QString Show(const std::string& cp949) { return QString::fromStdString(Cp949ToUtf8(cp949)); }

void Log(const std::string& utf8) { LogWindowLine("run: " + utf8); }

}  // namespace

WindowOptions WindowOptionsFromEnvironment() {
    WindowOptions options;
    const char* unattended = std::getenv("VELT_UNATTENDED");
    options.unattended = unattended && std::string_view(unattended) == "1";
    if (const char* snapshot = std::getenv("VELT_SNAPSHOT")) options.snapshotPath = snapshot;
    return options;
}

int32_t OfficeCodeFromText(std::string_view text) {
    if (text.empty()) return -1;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+' && text.size() > 1 && first[1] != '-') ++first;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 10);
    if (error != std::errc() || end != last) return -1;
    return value;
}

TVeltControlF1::TVeltControlF1(WindowOptions options)
    : QWidget(nullptr), options_(std::move(options)), messages_(options_.unattended, this) {
    VeltControlF1 = this;
    if (!options_.stopSuitePrograms) options_.stopSuitePrograms = [] { StopSuitePrograms(); };
    if (!options_.launchSuitePrograms)
        options_.launchSuitePrograms = [](const TLocalInfo& info, const std::string& ip,
                                          int32_t office, const LauncherSettings& settings) {
            LaunchSuitePrograms(info, ip, office, settings);
        };
    if (!options_.getLocalInfo)
        options_.getLocalInfo = [](std::string& ip, TLocalInfo& info) { GetLocalInfo(ip, info); };

    // The service components come after the visual ones, and each puts its busy panel
    // on the window, centred on its size; only KmService1 ever calls.
    setFixedSize(665, 375);
    busyPanelSpare_ = new velt::service::TKmProgressBar(this);
    busySpare_ = std::make_unique<velt::service::KmServiceBusy>(*busyPanelSpare_);
    kmService1Spare_ = std::make_unique<velt::service::TKmService>(client_, messages_, busySpare_.get(),
                                                                   options_.serviceHooks);
    busyPanel1_ = new velt::service::TKmProgressBar(this);
    busy1_ = std::make_unique<velt::service::KmServiceBusy>(*busyPanel1_);
    kmService1_ = std::make_unique<velt::service::TKmService>(client_, messages_, busy1_.get(),
                                                              options_.serviceHooks);
    data_ = std::make_unique<velt::update::LauncherData>(messages_, *kmService1_);
    data_->Caption = Cp949("(3008.03.19 19:00) 접속 방법을 선택해 주세요");
    data_->Label1 = "SIZE";
    data_->ProgressBar1 = {0, 0, 0};
    data_->Repaint = [this] { RepaintNow(); };
    messages_.BeforeShow = [this] { ShowData(); };

    CreateComponents();
    // The panels were made before the rest; they stay on top of it.
    busyPanelSpare_->raise();
    busyPanel1_->raise();
    ShowData();

    FormCreate();
}

TVeltControlF1::~TVeltControlF1() {
    // The grid views hold on to the grids in data_, which goes before the widget base
    // would delete its children.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    if (VeltControlF1 == this) VeltControlF1 = nullptr;
}

// ---- the handlers --------------------------------------------------------------------

bool TVeltControlF1::RunHandler(const char* name, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportError(name, e.what());
    } catch (...) {
        ReportError(name, "unknown error");
    }
    return false;
}

void TVeltControlF1::ReportError(const char* handler, const std::string& cp949Text) {
    Log(std::string(handler) + " ended by an error: " + Cp949ToUtf8(cp949Text));
    exitStatus_ = 1;
    messages_.ShowMessage(cp949Text);
    if (messages_.Unattended()) EndWithError();
}

void TVeltControlF1::EndWithError() {
    // Nobody is there to press a button: the run is over. Closed from the message
    // loop, so that the handler (and a show in progress) finishes first.
    exitStatus_ = 1;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TVeltControlF1::FormCreate() {
    RunHandler("FormCreate", [this] {
        // Date-time texts are always "yyyy-mm-dd" and "HH:mm:ss" in this program; there
        // are no process-wide formats to set.
        data_->SessionParams = {
            Cp949("화면번호=KMVER"), Cp949("화면명=KELMVERUP"), Cp949("개인번호=000000000"),
            Cp949("CALL구분=0"),     Cp949("복구대상=0"),
        };
        options_.getLocalInfo(FLocalIP, FLocalInfo);
        settings_ = LoadLauncherSettings();
        Log("workstation " + Cp949ToUtf8(FLocalInfo.HostName) + " at " +
            (FLocalIP.empty() ? std::string("no address") : FLocalIP));
    });
}

void TVeltControlF1::FormShow() {
    RunHandler("FormShow", [this] {
        FConnectInf = ReadIniString(kProfileFile, "user_info", "connect_inf", "");
        if (FConnectInf == "2")
            CheckProfileButton(RadioButton2);
        else if (FConnectInf == "3")
            CheckProfileButton(RadioButton3);
        else
            CheckProfileButton(RadioButton1);
        FOfficeCode = OfficeCodeFromText(ReadIniString("ux.ini", Cp949("기본정보"), "user_samuso_cd", ""));
        Log("saved profile \"" + Cp949ToUtf8(FConnectInf) + "\", office code " +
            std::to_string(FOfficeCode));
        Connect();
    });
}

void TVeltControlF1::PBR_updateClick() {
    RunHandler("connect", [this] { Connect(); });
}

void TVeltControlF1::Connect() {
    options_.stopSuitePrograms();
    if (!RadioButton1->isChecked() && !RadioButton2->isChecked() && !RadioButton3->isChecked()) {
        messages_.ShowMessage(Cp949("접속방법 선택하세요 !!"));
        return;
    }
    WriteTmaxEnv();
    WriteIniString(kProfileFile, "user_info", "connect_inf", FConnectInf);
    Log("connect: profile " + FConnectInf + " (" + settings_.HostOfProfile(FConnectInf) + ")");
    Pnl_network->hide();
    Timer1->start();
}

void TVeltControlF1::WriteTmaxEnv() {
    std::string profile;
    if (RadioButton1->isChecked()) profile = "1";
    if (RadioButton2->isChecked()) profile = "2";
    if (RadioButton3->isChecked()) profile = "3";
    velt::app::WriteTmaxEnv(profile, settings_);
    FConnectInf = profile;
}

void TVeltControlF1::Timer1Timer() {
    Timer1->stop();
    data_->Caption = Cp949("최신 프로그램 확인중 입니다 ...");
    RepaintNow();
    Log("checking for updates");

    int loaded = -1;
    try {
        loaded = client_.tmaxreadenv(kTmaxEnvLoadPath, kTmaxEnvSection);
    } catch (const std::exception& e) {
        Log(std::string("tmaxreadenv: ") + e.what());
    }
    if (loaded < 0) {
        Log("the middleware environment cannot be loaded; closing");
        exitStatus_ = 1;
        close();
        return;
    }

    const std::size_t shownBefore = messages_.Shown().size();
    RunHandler("run sequence", [this, shownBefore] {
        SetLabelText(Lbl_network, FConnectInf);
        velt::platform::SetCurrentDirectory(kInstallFolder);
        data_->edt_HomeDir = velt::platform::CurrentDirectory();
        ShowData();

        velt::update::ListLocalFiles(*data_);
        velt::update::LoadServerFileList(*data_);
        ApplyReleaseCheck(*data_, settings_);
        velt::update::SelectUpdates(*data_);
        velt::update::DownloadUpdates(*data_);
        RepaintNow();

        velt::platform::SetCurrentDirectory(kInstallFolder);
        data_->edt_HomeDir = velt::platform::CurrentDirectory();
        ShowData();
        options_.stopSuitePrograms();
        options_.launchSuitePrograms(FLocalInfo, FLocalIP, FOfficeCode, settings_);
        // A problem reported on the way (a file list or a download that failed) did not
        // end the run, but the suite may not be up to date: the exit status says so.
        if (const std::size_t problems = messages_.Shown().size() - shownBefore; problems > 0) {
            exitStatus_ = 3;
            Log("done with " + std::to_string(problems) + " problem(s) reported; closing");
        } else {
            Log("done; closing");
        }
        close();
    });
    // An error leaves the window as the run left it, up to date.
    ShowData();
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
    const velt::update::LauncherData& d = *data_;
    setWindowTitle(Show(d.Caption));
    SetLabelText(Label1, d.Label1);
    edt_HomeDir->setText(Show(d.edt_HomeDir));

    // The bar holds int; large figures are scaled down alike. An empty range shows an
    // empty bar rather than a running one.
    int64_t min = d.ProgressBar1.Min, max = d.ProgressBar1.Max, position = d.ProgressBar1.Position;
    int64_t scale = 1;
    while (std::max({std::abs(min), std::abs(max), std::abs(position)}) / scale > INT32_MAX / 2) scale *= 2;
    min /= scale;
    max /= scale;
    position /= scale;
    if (max <= min) {
        ProgressBar1->setRange(0, 1);
        ProgressBar1->setValue(0);
    } else {
        ProgressBar1->setRange(static_cast<int>(min), static_cast<int>(max));
        ProgressBar1->setValue(static_cast<int>(std::clamp(position, min, max)));
    }
}

void TVeltControlF1::RepaintNow() {
    ShowData();
    repaint();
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
    // A run still waiting to start must not start in a closed window.
    Timer1->stop();
    if (!closing_ && !options_.snapshotPath.empty()) {
        closing_ = true;
        ShowData();
        const QPixmap picture = grab();
        if (picture.save(QString::fromStdString(options_.snapshotPath), "PNG"))
            Log("snapshot saved to " + options_.snapshotPath);
        else
            Log("snapshot could not be saved to " + options_.snapshotPath);
    }
    QWidget::closeEvent(event);
}

}  // namespace velt::app
