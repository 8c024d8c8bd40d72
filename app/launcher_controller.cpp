#include "app/launcher_controller.h"

#include <charconv>
#include <map>

#include "app/ini_file.h"
#include "app/suite_programs.h"
#include "app/tmax_env.h"
#include "app/window_log.h"
#include "app/window_release_check.h"
#include "platform/codepage.h"
#include "platform/winpath.h"
#include "update/download_updates.h"
#include "update/local_files.h"
#include "update/select_updates.h"
#include "update/server_list.h"

namespace velt::app {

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

ControllerOptions WithDefaults(ControllerOptions options) {
    if (!options.stopSuitePrograms) options.stopSuitePrograms = [] { StopSuitePrograms(); };
    if (!options.launchSuitePrograms)
        options.launchSuitePrograms = [](const TLocalInfo& info, const std::string& ip, int32_t office,
                                         const LauncherSettings& settings) {
            LaunchSuitePrograms(info, ip, office, settings);
        };
    if (!options.getLocalInfo)
        options.getLocalInfo = [](std::string& ip, TLocalInfo& info) { GetLocalInfo(ip, info); };
    if (!options.log) options.log = [](std::string_view line) { LogWindowLine(line); };
    return options;
}

}  // namespace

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

LauncherController::LauncherController(LauncherView& view, velt::service::BusyIndicator* busy1,
                                       velt::service::BusyIndicator* busySpare, ControllerOptions options)
    : view_(view),
      options_(WithDefaults(std::move(options))),
      messages_(options_.unattended, view_, options_.log) {
    // Every blocking middleware call runs on the view's worker, so that the window
    // stays alive (painted, animated, closable) for as long as the call takes.
    velt::service::KmServiceHooks hooks = options_.serviceHooks;
    if (!hooks.blockingCall)
        hooks.blockingCall = [this](const std::function<void()>& call) { view_.WaitFor(call); };
    KmService1_ = std::make_unique<velt::service::TKmService>(client_, messages_, busySpare, hooks);
    KmService1 = std::make_unique<velt::service::TKmService>(client_, messages_, busy1, hooks);
    data_ = std::make_unique<LauncherWindowData>(messages_, *KmService1);
    data_->Caption = Cp949("(3008.03.19 19:00) 접속 방법을 선택해 주세요");
    data_->Label1 = "SIZE";
    data_->ProgressBar1 = {0, 0, 0};
    data_->Repaint = [this] { view_.RepaintNow(); };
    data_->StopRequested = [this] { return stopRequested_; };
}

LauncherController::~LauncherController() = default;

void LauncherController::Log(const std::string& utf8) const { options_.log("run: " + utf8); }

// ---- the handlers --------------------------------------------------------------------

bool LauncherController::RunHandler(const char* name, const std::function<void()>& body) {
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

void LauncherController::ReportError(const char* handler, const std::string& cp949Text) {
    Log(std::string(handler) + " ended by an error: " + Cp949ToUtf8(cp949Text));
    exitStatus_ = 1;
    messages_.ShowMessage(cp949Text);
    // Nobody is there to press a button: the run is over. Closed from the event loop,
    // so that the handler (and a show in progress) finishes first.
    if (messages_.Unattended()) view_.CloseLater();
}

void LauncherController::FormCreate() {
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

void LauncherController::FormShow() {
    RunHandler("FormShow", [this] {
        FConnectInf = ReadIniString(kProfileFile, "user_info", "connect_inf", "");
        // The comparison is exact: "02" or " 2" check the first button.
        data_->CheckedProfile = FConnectInf == "2" || FConnectInf == "3" ? FConnectInf : "1";
        view_.ShowData();
        FOfficeCode = OfficeCodeFromText(ReadIniString("ux.ini", Cp949("기본정보"), "user_samuso_cd", ""));
        Log("saved profile \"" + Cp949ToUtf8(FConnectInf) + "\", office code " +
            std::to_string(FOfficeCode));
        Connect();
    });
}

void LauncherController::PBR_updateClick() {
    if (running_) return;  // the view's loop turns during a call; one run at a time
    // A new try: the exit status reports how this one ends, not an earlier failure.
    exitStatus_ = 0;
    RunHandler("connect", [this] { Connect(); });
}

void LauncherController::Connect() {
    options_.stopSuitePrograms();
    if (data_->CheckedProfile.empty()) {
        messages_.ShowMessage(Cp949("접속방법 선택하세요 !!"));
        return;
    }
    WriteTmaxEnv();
    WriteIniString(kProfileFile, "user_info", "connect_inf", FConnectInf);
    Log("connect: profile " + FConnectInf + " (" + settings_.HostOfProfile(FConnectInf) + ")");
    data_->Pnl_network_Visible = false;
    view_.ShowData();
    view_.SetTimer(true);
}

void LauncherController::WriteTmaxEnv() {
    const std::string profile = data_->CheckedProfile;
    velt::app::WriteTmaxEnv(profile, settings_);
    FConnectInf = profile;
}

bool LauncherController::CloseRequested() {
    if (!running_) return true;
    if (!stopRequested_) Log("the window is being closed: the sequence stops after the step under way");
    stopRequested_ = true;
    return false;
}

bool LauncherController::StoppedBefore(const char* step) {
    if (!stopRequested_) return false;
    Log(std::string("stopped before ") + step + ", as the window was closed; no program is started");
    exitStatus_ = 1;
    running_ = false;
    stopRequested_ = false;
    view_.CloseNow();
    return true;
}

void LauncherController::Timer1Timer() {
    if (running_) return;
    view_.SetTimer(false);
    data_->Caption = Cp949("최신 프로그램 확인중 입니다 ...");
    view_.RepaintNow();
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
        view_.CloseNow();
        return;
    }

    running_ = true;
    stopRequested_ = false;
    RunHandler("run sequence", [this] { RunSequence(); });
    running_ = false;
    // An error leaves the window as the run left it, up to date.
    view_.ShowData();
    // Closed during the sequence, which an error ended before its next safe point: the
    // person still wants the window gone.
    if (stopRequested_) {
        stopRequested_ = false;
        view_.CloseLater();
    }
}

void LauncherController::RunSequence() {
    const std::size_t shownBefore = messages_.Shown().size();
    data_->Lbl_network = FConnectInf;
    velt::platform::SetCurrentDirectory(kInstallFolder);
    data_->edt_HomeDir = velt::platform::CurrentDirectory();
    view_.ShowData();

    velt::update::ListLocalFiles(*data_);
    if (StoppedBefore("loading the server's file list")) return;
    velt::update::LoadServerFileList(*data_);
    if (StoppedBefore("the release check")) return;
    ApplyReleaseCheck(*data_, settings_);
    velt::update::SelectUpdates(*data_);
    velt::update::DownloadUpdates(*data_);
    if (StoppedBefore("starting the suite")) return;
    view_.RepaintNow();

    velt::platform::SetCurrentDirectory(kInstallFolder);
    data_->edt_HomeDir = velt::platform::CurrentDirectory();
    view_.ShowData();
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
    running_ = false;
    view_.CloseNow();
}

}  // namespace velt::app
