// The launcher's run without a window: a view that records what the controller
// reports, against a real update server on a loopback address of its own.
#include "app/launcher_controller.h"

#include "app/launcher_test_server.h"
#include "app/test_controller_options.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/drive_root_fixture.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

using testing::UpdateServer;
using velt::platform::Utf8ToCp949;

// Writes down, in order, everything the controller asks of its view.
class RecordingView : public LauncherView, public velt::service::BusyIndicator {
public:
    LauncherController* controller = nullptr;
    std::vector<std::string> events;
    int waits = 0;
    bool timerArmed = false;
    bool closed = false;
    std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::thread::id> callThreads;
    // Runs inside the n-th WaitFor (1-based), before the call, as a person would act
    // while the call is under way.
    int duringWait = 0;
    std::function<void()> whileWaiting;

    void ShowData() override {}
    void RepaintNow() override { events.push_back("paint: " + Utf(controller->Data().Caption) + " | " + Utf(controller->Data().Label1)); }
    void ShowMessage(const std::string& text) override { events.push_back("message: " + Utf(text).substr(0, 20)); }
    void SetTimer(bool armed) override { timerArmed = armed; }
    void WaitFor(const std::function<void()>& call) override {
        ++waits;
        if (waits == duringWait && whileWaiting) whileWaiting();
        // A worker, as a window's view runs it.
        std::exception_ptr error;
        std::thread worker([&] {
            callThreads.push_back(std::this_thread::get_id());
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error) std::rethrow_exception(error);
    }
    void CloseNow() override {
        events.push_back("close");
        closed = true;
    }
    void CloseLater() override {
        events.push_back("close later");
        closed = true;
    }
    void ShowBusy() override { events.push_back("busy"); }
    void HideBusy() override { events.push_back("idle"); }

    static std::string Utf(const std::string& cp949) { return velt::platform::Cp949ToUtf8(cp949); }
};

const velt::platform::DateTime kOld{2008, 11, 27, 9, 0, 0};
const velt::platform::DateTime kNew{2024, 3, 5, 10, 15, 30};

class ControllerRun : public velt::platform::DriveRootTest {
protected:
    void SetUp() override {
        DriveRootTest::SetUp();
        release_ = root_.parent_path() / (root_.filename().string() + "-release");
        std::filesystem::create_directories(release_);
        MakeFolder("Kelm/bin/au");
        WriteText("Kelm/bin/au/ux.ini", "[기본정보]\r\nuser_samuso_cd=5512\r\n");
    }
    void TearDown() override {
        controller_.reset();
        velt::platform::SetCurrentDirectory("C:\\");
        DriveRootTest::TearDown();
        std::filesystem::remove_all(release_);
    }
    void WriteText(std::string_view relative, std::string_view utf8) { MakeFile(relative, Utf8ToCp949(utf8)); }
    void Settings(const std::string& address) {
        WriteText("Kelm/bin/VeltControl.ini", "[hosts]\r\nprofile1=" + address + "\r\n[security]\r\nallow_unsigned=1\r\n");
    }
    void Offer(const std::string& name, const std::string& content) {
        std::ofstream(release_ / name, std::ios::binary) << content;
        velt::platform::SetFileDosTime(release_ / name, *velt::platform::DateTimeToDos(kNew));
    }
    void Install(const std::string& name, const std::string& content) {
        const auto path = MakeFile("Kelm/bin/au/" + name, content);
        velt::platform::SetFileDosTime(path, *velt::platform::DateTimeToDos(kOld));
    }
    std::string Installed(const std::string& name) {
        std::ifstream in(root_ / "Kelm/bin/au" / name, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    LauncherController& MakeController(bool unattended) {
        ControllerOptions options;
        options.unattended = unattended;
        UseTestSurroundings(options, suiteCalls);
        options.log = [](std::string_view) {};
        controller_ = std::make_unique<LauncherController>(view, &view, nullptr, options);
        view.controller = controller_.get();
        controller_->FormCreate();
        return *controller_;
    }
    // What a view's event loop does: the show handler, then the timer when armed.
    void ShowAndRun(LauncherController& c) {
        c.FormShow();
        if (view.timerArmed) c.Timer1Timer();
    }

    std::filesystem::path release_;
    RecordingView view;
    std::vector<std::string> suiteCalls;
    std::unique_ptr<LauncherController> controller_;
};

TEST_F(ControllerRun, ReportsTheRunInOrderAndCallsOffTheGuiThread) {
    Settings("127.0.0.80");
    UpdateServer server("127.0.0.80", release_);
    Offer("VeltAuct.exe", "new auction program");
    Offer("VeltLog.exe", "new log program");
    Install("VeltAuct.exe", "old");
    LauncherController& c = MakeController(/*unattended=*/true);
    ShowAndRun(c);

    const std::vector<std::string> expected = {
        "paint: 최신 프로그램 확인중 입니다 ... | SIZE",
        "busy", "idle",  // the file list
        "paint: FILE DOWN LOAD ... | FILE DOWN LOAD ...",
        "paint: FILE DOWN LOAD ... | FILE DOWN LOAD ...",
        "busy", "idle",  // the first file
    };
    ASSERT_GE(view.events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(view.events.begin(), view.events.begin() + expected.size()), expected);
    EXPECT_EQ(view.events.back(), "close");
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "busy"), 3);
    // Each call's connect and exchange ran on a worker, never on the handler's thread.
    EXPECT_EQ(view.waits, 6);
    for (std::thread::id id : view.callThreads) EXPECT_NE(id, view.guiThread);
    EXPECT_EQ(Installed("VeltAuct.exe"), "new auction program");
    EXPECT_EQ(Installed("VeltLog.exe"), "new log program");
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop", "launch office=5512"}));
    EXPECT_EQ(c.Data().Lbl_network, "1");
    EXPECT_FALSE(c.Data().Pnl_network_Visible);
    EXPECT_EQ(c.Data().KmMessageGrid1.Rows, 3);       // two archives and the closing row
    EXPECT_EQ(c.Data().KmMessageBinary1.DataView(), "");  // the archive is not held after writing
    EXPECT_EQ(c.ExitStatus(), 0);
}

TEST_F(ControllerRun, ClosingDuringADownloadFinishesThatFileAndStartsNothing) {
    Settings("127.0.0.81");
    UpdateServer server("127.0.0.81", release_);
    Offer("VeltAuct.exe", "new auction program");
    Offer("VeltLog.exe", "new log program");
    Install("VeltAuct.exe", "old");
    Install("VeltLog.exe", "old");
    LauncherController& c = MakeController(/*unattended=*/false);
    // Calls: the file list (connect, exchange), then the first download's connect.
    view.duringWait = 3;
    view.whileWaiting = [&] {
        EXPECT_TRUE(c.Running());
        EXPECT_FALSE(c.CloseRequested());  // not now: the file under way comes first
        EXPECT_FALSE(view.closed);
    };
    ShowAndRun(c);

    EXPECT_TRUE(view.closed);
    EXPECT_EQ(view.events.back(), "close");
    EXPECT_EQ(Installed("VeltAuct.exe"), "new auction program");  // finished, whole
    EXPECT_EQ(Installed("VeltLog.exe"), "old");                   // never started
    EXPECT_FALSE(std::filesystem::exists(root_ / "Kelm/bin/au/VeltLog.exe.zip"));
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});  // the connect's only
    EXPECT_EQ(c.ExitStatus(), 1);
    EXPECT_TRUE(c.CloseRequested());  // once the run is over the window may go
}

TEST_F(ControllerRun, ExitStatusReportsTheLastTry) {
    Settings("127.0.0.82");
    UpdateServer server("127.0.0.82", release_);
    Offer("VeltAuct.exe", "new auction program");
    // The first try cannot write the environment file: no install folder.
    std::filesystem::rename(root_ / "Kelm/bin/au", root_ / "Kelm/bin/away");
    LauncherController& c = MakeController(/*unattended=*/false);
    c.FormShow();
    EXPECT_EQ(c.ExitStatus(), 1);
    EXPECT_TRUE(c.Data().Pnl_network_Visible);
    EXPECT_FALSE(view.timerArmed);

    // The person fixes it and presses the connect button.
    std::filesystem::rename(root_ / "Kelm/bin/away", root_ / "Kelm/bin/au");
    c.PBR_updateClick();
    ASSERT_TRUE(view.timerArmed);
    c.Timer1Timer();
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(Installed("VeltAuct.exe"), "new auction program");
    EXPECT_EQ(c.ExitStatus(), 0);
}

}  // namespace
}  // namespace velt::app
