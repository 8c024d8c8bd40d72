// LauncherController: the launcher's run, apart from any window. Creating it takes
// the workstation identity and builds the session parameters (FormCreate); showing
// the window restores the saved connection profile, reads the office code and
// connects at once (FormShow); connecting stops the suite's programs, writes the
// middleware environment file, saves the profile, hides the profile panel and arms
// the view's one-shot 100 ms timer; the timer runs the update and launch sequence
// (Timer1Timer) and closes the window, which ends the program.
//
// The controller owns what the window shows (LauncherWindowData: the grids as data,
// the label and caption texts, the progress figures, the profile) and the service
// components; the view (launcher_view.h) shows that data when told and lends a
// worker thread for each blocking middleware call. It knows no window toolkit.
//
// An error that escapes a handler is shown in a message box with its text; the rest
// of that handler is skipped and the window goes on. Unattended, message boxes are
// only logged and such an error closes the window with exit status 1.
//
// Closing the window while the sequence runs does not cut a step short: the call and
// the file under way are finished (an installed file is never left half written),
// then the sequence stops where it is, starts no program, and the window closes
// with exit status 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/launcher_settings.h"
#include "app/launcher_view.h"
#include "app/local_info.h"
#include "app/window_messages.h"
#include "service/km_service.h"
#include "service/ui_hooks.h"
#include "tmax/tmax.h"
#include "update/launcher_data.h"

namespace velt::app {

// What the controller takes from its surroundings. Every hook left empty is the real
// thing.
struct ControllerOptions {
    bool unattended = false;
    std::function<void()> stopSuitePrograms;
    std::function<void(const TLocalInfo& info, const std::string& localIp, int32_t officeCode,
                       const LauncherSettings& settings)>
        launchSuitePrograms;
    std::function<void(std::string& localIp, TLocalInfo& info)> getLocalInfo;
    // serviceHooks.blockingCall left empty: the view's WaitFor.
    velt::service::KmServiceHooks serviceHooks;
    // One log line (UTF-8); default: standard error.
    std::function<void(std::string_view)> log;
};

// The office code text as a whole decimal number (optional sign, digits, 32 bits),
// or -1 when it is empty or anything else.
int32_t OfficeCodeFromText(std::string_view text);

// The window's data beyond what the update steps work on.
struct LauncherWindowData : velt::update::LauncherData {
    using LauncherData::LauncherData;
    std::string Lbl_network = "VPN";  // the profile in use, once the run has begun
    // The profile whose radio button is checked: "1", "2", "3", or empty for none.
    // The view writes the person's choice here before it forwards the click.
    std::string CheckedProfile = "1";
    bool Pnl_network_Visible = true;  // the profile panel
};

class LauncherController {
public:
    // busy1 and busySpare: the busy indicators of KmService1 and KmService1_ (null:
    // none). The view must outlive the controller.
    LauncherController(LauncherView& view, velt::service::BusyIndicator* busy1,
                       velt::service::BusyIndicator* busySpare, ControllerOptions options = {});
    LauncherController(const LauncherController&) = delete;
    LauncherController& operator=(const LauncherController&) = delete;
    ~LauncherController();

    // The handlers. Each reports an error that escapes it and returns.
    void FormCreate();
    void FormShow();
    // The person pressed the connect button: a new try, whose outcome alone the exit
    // status reports.
    void PBR_updateClick();
    void Timer1Timer();

    // The person closes the window. True: it may close now. False: the sequence is
    // under way; it stops at its next safe point and closes the window itself.
    bool CloseRequested();
    bool Running() const { return running_; }

    // Writes the environment file for CheckedProfile and sets FConnectInf.
    void WriteTmaxEnv();

    int32_t FOfficeCode = -1;
    std::string FConnectInf;  // CP949
    std::string FLocalIP;
    TLocalInfo FLocalInfo;

    LauncherWindowData& Data() { return *data_; }
    WindowMessages& Messages() { return messages_; }

    // 1 once an error ended a handler of the last try (or the environment could not
    // be loaded, or the person closed the window during the sequence); 3 when the
    // sequence went to its end but reported problems in message boxes on the way;
    // else 0.
    int ExitStatus() const { return exitStatus_; }

private:
    void Connect();
    void RunSequence();
    bool RunHandler(const char* name, const std::function<void()>& body);
    void ReportError(const char* handler, const std::string& cp949Text);
    bool StoppedBefore(const char* step);
    void Log(const std::string& utf8) const;

    LauncherView& view_;
    ControllerOptions options_;
    velt::tmax::Client client_;
    WindowMessages messages_;
    LauncherSettings settings_;
    // The two service components of the window; only KmService1 ever calls.
    std::unique_ptr<velt::service::TKmService> KmService1_;
    std::unique_ptr<velt::service::TKmService> KmService1;
    std::unique_ptr<LauncherWindowData> data_;
    int exitStatus_ = 0;
    bool running_ = false;
    bool stopRequested_ = false;
};

}  // namespace velt::app
