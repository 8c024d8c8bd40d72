// TVeltControlF1 on the Windows API: the launcher's window made of the platform's own
// controls, a view of the run controller beside the Qt one. It lays the controls out
// from the window's layout table, forwards showing, the connect button, Timer1 and the
// close button to the controller, and shows what the controller reports: the data at
// the fixed points, message boxes (MessageBoxW), the busy panel around each service
// call. Each blocking middleware call runs on a worker thread while this thread pumps
// the window's messages, so the window repaints for as long as the call takes.
// CP949 texts become UTF-16 with code page 949 at the API. Windows only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/launcher_controller.h"
#include "app/launcher_start.h"
#include "app/launcher_view.h"
#include "win32ui/busy_panel_win32.h"
#include "win32ui/file_grid_list_view.h"
#include "win32ui/shape_button_window.h"

namespace velt::win32ui {

class LauncherWindow : public velt::app::LauncherView {
public:
    // Creates the window (hidden), its controls and the controller, and runs
    // FormCreate.
    explicit LauncherWindow(velt::app::WindowOptions options = {});
    ~LauncherWindow() override;
    LauncherWindow(const LauncherWindow&) = delete;
    LauncherWindow& operator=(const LauncherWindow&) = delete;

    // Shows the window centred on the screen and runs FormShow.
    void Show();
    // Runs the message loop until the window is gone; returns the exit status.
    int Run();

    HWND Handle() const { return hwnd_; }
    velt::app::LauncherController& Controller() { return *controller_; }
    velt::app::LauncherWindowData& Data() { return controller_->Data(); }
    int ExitStatus() const { return controller_->ExitStatus(); }

    // The components, by their names in the layout table.
    HWND Panel3 = nullptr, Panel2 = nullptr, Label1 = nullptr, Label2 = nullptr, Lbl_network = nullptr,
         Label3 = nullptr, ProgressBar1 = nullptr, edt_HomeDir = nullptr, Pnl_network = nullptr,
         GroupBox2 = nullptr, RadioButton1 = nullptr, RadioButton2 = nullptr, RadioButton3 = nullptr;
    std::unique_ptr<FileGridListView> rgd_Local, rgd_Server_List, rgd_Compare;
    std::unique_ptr<ShapeButtonWindow> PBR_update;
    BusyPanelWin32& BusyPanel() { return *busyPanel1_; }
    // The window's component of that name in the layout table (null: none).
    HWND Component(std::string_view name) const;

    // The person presses the connect button.
    void PBR_updateClick();

    // A picture of the client area, 32-bit top-down pixels (0x00RRGGBB).
    std::unique_ptr<class DibCanvas> Picture() const;

    // LauncherView.
    void ShowData() override;
    void RepaintNow() override;
    void ShowMessage(const std::string& cp949Text) override;
    void SetTimer(bool armed) override;
    void WaitFor(const std::function<void()>& call) override;
    void CloseNow() override;
    void CloseLater() override;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateComponents();
    std::string CheckedProfile() const;
    void SetLabelText(HWND label, const std::string& cp949);
    void Close();
    void SaveSnapshot();

    std::string snapshotPath_;
    HWND hwnd_ = nullptr;
    HFONT windowFont_ = nullptr;
    HFONT gridFont_ = nullptr;
    std::unique_ptr<BusyPanelWin32> busyPanelSpare_, busyPanel1_;
    std::unique_ptr<ServiceBusyWin32> busySpare_, busy1_;
    std::unique_ptr<velt::app::LauncherController> controller_;
    bool waiting_ = false;  // a middleware call runs on the worker thread
    bool quitPending_ = false;
    bool snapshotTaken_ = false;
};

// CP949 text as the Windows API takes it; bytes that are not CP949 come through one
// by one, and a lone carriage return becomes CR LF.
std::wstring WideText(const std::string& cp949);

}  // namespace velt::win32ui
