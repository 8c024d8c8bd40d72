// TVeltControlF1: the launcher's one window and its run. Creating it takes the
// workstation identity and builds the session parameters; showing it restores the
// saved connection profile, reads the office code and connects at once; connecting
// stops the suite's programs, writes the middleware environment file, saves the profile,
// hides the profile panel and arms a one-shot 100 ms timer; the timer runs the update
// and launch sequence and closes the window, which ends the program.
//
// The update steps work on the window's LauncherData (grids, label, caption, progress
// figures, folder text); the widgets show that data and are repainted at the points
// where the run must be seen to move on. An error that escapes a handler is shown in a
// message box with its text; the rest of that handler is skipped and the window goes
// on. Unattended, message boxes are only logged and such an error closes the window
// with exit status 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QWidget>

#include "app/launcher_settings.h"
#include "app/local_info.h"
#include "app/window_messages.h"
#include "service/km_service.h"
#include "tmax/tmax.h"
#include "update/launcher_data.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace velt::controls {
class TKmPanel;
class TPanel;
class TShapeButton;
}  // namespace velt::controls

namespace velt::service {
class KmServiceBusy;
class TKmProgressBar;
}  // namespace velt::service

namespace velt::app {

class FileGridView;

// What the window takes from its surroundings. Every hook left empty is the real thing.
struct WindowOptions {
    bool unattended = false;
    std::string snapshotPath;  // a picture of the window is saved here as it closes
    std::function<void()> stopSuitePrograms;
    std::function<void(const TLocalInfo& info, const std::string& localIp, int32_t officeCode,
                       const LauncherSettings& settings)>
        launchSuitePrograms;
    std::function<void(std::string& localIp, TLocalInfo& info)> getLocalInfo;
    velt::service::KmServiceHooks serviceHooks;
};

// VELT_UNATTENDED=1 and VELT_SNAPSHOT=FILE.png.
WindowOptions WindowOptionsFromEnvironment();

// The office code text as a whole decimal number (optional sign, digits, 32 bits),
// or -1 when it is empty or anything else.
int32_t OfficeCodeFromText(std::string_view text);

class TVeltControlF1 : public QWidget {
    Q_OBJECT
public:
    explicit TVeltControlF1(WindowOptions options = {});
    ~TVeltControlF1() override;

    // The components, as the window lays them out.
    QTimer* Timer1 = nullptr;
    velt::controls::TPanel* Panel3 = nullptr;
    velt::controls::TPanel* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Lbl_network = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLineEdit* edt_HomeDir = nullptr;
    FileGridView* rgd_Local = nullptr;
    FileGridView* rgd_Server_List = nullptr;
    FileGridView* rgd_Compare = nullptr;
    velt::controls::TKmPanel* Pnl_network = nullptr;
    velt::controls::TShapeButton* PBR_update = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label3 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    velt::service::TKmService& KmService1_() { return *kmService1Spare_; }
    velt::service::TKmService& KmService1() { return *kmService1_; }
    velt::service::TKmProgressBar& BusyPanel() { return *busyPanel1_; }

    // The handlers. Each reports an error that escapes it and returns.
    void FormCreate();
    void FormShow();
    void PBR_updateClick();
    void Timer1Timer();

    // Writes the environment file for the checked profile and sets FConnectInf.
    void WriteTmaxEnv();

    // Checks exactly one radio button, or (null) none.
    void CheckProfileButton(QRadioButton* button);

    int32_t FOfficeCode = -1;
    std::string FConnectInf;  // CP949
    std::string FLocalIP;
    TLocalInfo FLocalInfo;

    velt::update::LauncherData& Data() { return *data_; }
    WindowMessages& Messages() { return messages_; }
    const LauncherSettings& Settings() const { return settings_; }
    velt::tmax::Client& Middleware() { return client_; }

    // 1 once an error ended a handler (or the environment could not be loaded); 3 when
    // the run went to its end but reported problems in message boxes on the way; else 0.
    int ExitStatus() const { return exitStatus_; }

    // Brings the widgets up to date with the data and paints the window now.
    void RepaintNow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    void ShowData();
    void SetLabelText(QLabel* label, const std::string& cp949);
    void Connect();
    bool RunHandler(const char* name, const std::function<void()>& body);
    void ReportError(const char* handler, const std::string& cp949Text);
    void EndWithError();

    WindowOptions options_;
    velt::tmax::Client client_;
    WindowMessages messages_;
    LauncherSettings settings_;
    velt::service::TKmProgressBar* busyPanelSpare_ = nullptr;
    velt::service::TKmProgressBar* busyPanel1_ = nullptr;
    std::unique_ptr<velt::service::KmServiceBusy> busySpare_;
    std::unique_ptr<velt::service::KmServiceBusy> busy1_;
    std::unique_ptr<velt::service::TKmService> kmService1Spare_;
    std::unique_ptr<velt::service::TKmService> kmService1_;
    std::unique_ptr<velt::update::LauncherData> data_;
    int exitStatus_ = 0;
    bool closing_ = false;
};

// The one launcher window, set while it exists.
extern TVeltControlF1* VeltControlF1;

}  // namespace velt::app
