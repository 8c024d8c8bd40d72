// TVeltControlF1: the launcher's one window, a Qt view of LauncherController. It
// builds and paints the controls, forwards its creation, showing, the connect button,
// Timer1 and the close button to the controller, and shows what the controller
// reports: the data at the fixed points, modal message boxes, the busy panel around
// each service call. Each blocking middleware call runs on a worker thread while the
// window's event loop turns, so the window repaints and the busy animation plays for
// as long as the call takes; everything else runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QWidget>

#include "app/launcher_controller.h"
#include "app/launcher_start.h"
#include "app/launcher_view.h"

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
class KmServiceBusy;
class TKmProgressBar;
}  // namespace velt::controls

namespace velt::app {

class FileGridView;

class TVeltControlF1 : public QWidget, public LauncherView {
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
    // The busy panel of KmService1.
    velt::controls::TKmProgressBar& BusyPanel() { return *busyPanel1_; }

    // The handlers, forwarded to the controller.
    void FormCreate() { controller_->FormCreate(); }
    void FormShow() { controller_->FormShow(); }
    void PBR_updateClick();
    void Timer1Timer() { controller_->Timer1Timer(); }

    // Checks exactly one radio button, or (null) none.
    void CheckProfileButton(QRadioButton* button);

    LauncherController& Controller() { return *controller_; }
    LauncherWindowData& Data() { return controller_->Data(); }
    WindowMessages& Messages() { return controller_->Messages(); }
    int ExitStatus() const { return controller_->ExitStatus(); }

    // LauncherView.
    void ShowData() override;
    void RepaintNow() override;
    void ShowMessage(const std::string& cp949Text) override;
    void SetTimer(bool armed) override;
    void WaitFor(const std::function<void()>& call) override;
    void CloseNow() override;
    void CloseLater() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    void SetLabelText(QLabel* label, const std::string& cp949);
    std::string CheckedProfile() const;

    std::string snapshotPath_;
    velt::controls::TKmProgressBar* busyPanelSpare_ = nullptr;
    velt::controls::TKmProgressBar* busyPanel1_ = nullptr;
    std::unique_ptr<velt::controls::KmServiceBusy> busySpare_;
    std::unique_ptr<velt::controls::KmServiceBusy> busy1_;
    std::unique_ptr<LauncherController> controller_;
    bool closing_ = false;

public:
    // The controller's fields under the window's names (declared after the controller,
    // which they refer to).
    const int32_t& FOfficeCode;
    const std::string& FConnectInf;  // CP949
    const std::string& FLocalIP;
    const TLocalInfo& FLocalInfo;
};

}  // namespace velt::app
