// The window's handlers: restoring and saving the connection profile, connecting, and
// the run sequence against a real update server on a loopback address of its own.
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/ini_file.h"
#include "app/launcher_test_server.h"
#include "app/window_file_grid.h"
#include "app/window_log.h"
#include "app/window_test_support.h"
#include "controls/km_panel.h"
#include "controls/km_progress_bar.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"
#include "tmax/test_env_file.h"

namespace velt::app {
namespace {

using testing::Cp;
using testing::UpdateServer;
using testing::WindowTest;

// The environment file that connecting writes for the chosen profile; the tests compare it with
// EnvFileFor of the profile's host.
constexpr char kEnvFile[] = "Kelm/bin/au/tmax.env";
constexpr char kProfileIni[] = "Kelm/bin/kelm_ini.ini";

// The expected environment file text for a host, as the tmax test helper builds it, with the port
// held at 7777 in every test.
std::string EnvFileFor(const std::string& host) { return tmax::testing::EnvFileText(host, 7777); }

class WindowProfile : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        MakeFolder("Kelm/bin/au");
        WriteIni("Kelm/bin/VeltControl.ini",
                 "[hosts]\nprofile1=10.0.0.1\nprofile2=10.0.0.2\nprofile3=10.0.0.3\n");
    }
};

// Each case builds a fresh window. Only "1", "2" and "3", with a case-insensitive section name and
// blanks around the value, select their own button. "02", an empty value, other text, another
// section or no file at all fall back to profile 1, and profile 1 is written back.
TEST_F(WindowProfile, SavedProfileChecksItsButtonAndIsWrittenBack) {
    struct Case {
        const char* name;
        const char* profileIni;  // null: no file
        const char* button;
        const char* saved;
    } cases[] = {
        {"profile 2", "[user_info]\nconnect_inf=2\n", "RadioButton2", "2"},
        {"profile 3 with blanks", "[USER_INFO]\nconnect_inf = 3 \n", "RadioButton3", "3"},
        {"profile 1", "[user_info]\nconnect_inf=1\n", "RadioButton1", "1"},
        {"leading zero", "[user_info]\nconnect_inf=02\n", "RadioButton1", "1"},
        {"empty value", "[user_info]\nconnect_inf=\n", "RadioButton1", "1"},
        {"unknown text", "[user_info]\nconnect_inf=VPN\n", "RadioButton1", "1"},
        {"no section", "[other]\nconnect_inf=2\n", "RadioButton1", "1"},
        {"no file", nullptr, "RadioButton1", "1"},
    };
    for (const Case& c : cases) {
        // Removing the file first keeps the previous case's written-back file from leaking into
        // this case, the "no file" case above all.
        std::filesystem::remove(root_ / kProfileIni);
        if (c.profileIni) WriteIni(kProfileIni, c.profileIni);
        // Each window adds its own "stop" when it connects, so the record starts empty for every
        // case.
        suiteCalls.clear();
        // MakeWindow replaces the fixture's window, destroying the previous case's window.
        TVeltControlF1& w = MakeWindow();
        // FormShow is called directly, without showing the window. It selects the button, connects
        // and starts Timer1, which the run sequence waits on.
        w.FormShow();
        EXPECT_TRUE(w.findChild<QRadioButton*>(c.button)->isChecked()) << c.name;
        EXPECT_EQ(w.FConnectInf, c.saved) << c.name;
        EXPECT_EQ(ReadFile(kEnvFile), EnvFileFor(std::string("10.0.0.") + c.saved)) << c.name;
        EXPECT_EQ(ReadIniString("C:\\Kelm\\bin\\kelm_ini.ini", "user_info", "connect_inf", "?"), c.saved)
            << c.name;
        EXPECT_FALSE(w.Pnl_network->isVisibleTo(&w)) << c.name;
        EXPECT_TRUE(w.Timer1->isActive()) << c.name;
        // Connecting stops the suite exactly once and launches nothing; launching belongs to the
        // run that Timer1 starts.
        EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"}) << c.name;
        EXPECT_TRUE(w.Messages().Shown().empty()) << c.name;
        EXPECT_EQ(w.ExitStatus(), 0) << c.name;
        // Stopping the timer keeps this case's window from starting a run.
        w.Timer1->stop();
    }
}

// Saving a new profile changes only the connect_inf value. The comment line, the CP949 name, the
// other section and its key stay, and the file keeps its CR LF line ends.
TEST_F(WindowProfile, SavingKeepsTheRestOfTheSettingsFile) {
    WriteIni(kProfileIni, "; kept\n[user_info]\nname=홍길동\nconnect_inf=3\n[other]\nx=1\n");
    TVeltControlF1& w = MakeWindow();
    w.FormShow();
    // CheckProfileButton changes the selection as a user would; the click then saves the profile
    // and connects again.
    w.CheckProfileButton(w.RadioButton2);
    w.PBR_updateClick();
    EXPECT_EQ(ReadFile(kProfileIni), Cp("; kept\r\n[user_info]\r\nname=홍길동\r\nconnect_inf=2\r\n[other]\r\nx=1\r\n"));
}

// FormShow connects with profile 1 and the click connects with profile 3. The second environment
// file replaces the first instead of being appended to it, and each connect records one "stop".
TEST_F(WindowProfile, ConnectingTwiceLeavesOneFourLineFile) {
    TVeltControlF1& w = MakeWindow();
    w.FormShow();
    w.CheckProfileButton(w.RadioButton3);
    w.PBR_updateClick();
    EXPECT_EQ(ReadFile(kEnvFile), EnvFileFor("10.0.0.3"));
    EXPECT_EQ(w.FConnectInf, "3");
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop"}));
}

// Without FormShow and with every button cleared, the click still stops the suite first. It then
// shows one request to choose a profile, writes neither file, keeps the profile panel and starts
// no timer.
TEST_F(WindowProfile, NoProfileCheckedOnlyAsksForOne) {
    TVeltControlF1& w = MakeWindow();
    w.CheckProfileButton(nullptr);
    EXPECT_FALSE(w.RadioButton1->isChecked() || w.RadioButton2->isChecked() || w.RadioButton3->isChecked());
    w.PBR_updateClick();
    EXPECT_EQ(w.Messages().Shown(), std::vector<std::string>{Cp("접속방법 선택하세요 !!")});
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});  // stopping comes first, always
    EXPECT_FALSE(Exists(kEnvFile));
    EXPECT_FALSE(Exists(kProfileIni));
    EXPECT_TRUE(w.Pnl_network->isVisibleTo(&w));
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.ExitStatus(), 0);
}

// A missing install folder makes FormShow report one error, keep the profile panel visible and
// give exit status 1. The chosen profile is still saved, and the folder is not made again.
TEST_F(WindowProfile, MissingInstallFolderKeepsTheProfilePanel) {
    std::filesystem::remove_all(root_ / "Kelm/bin/au");
    WriteIni(kProfileIni, "[user_info]\nconnect_inf=2\n");
    TVeltControlF1& w = MakeWindow();
    w.FormShow();
    ASSERT_EQ(w.Messages().Shown().size(), 1u);  // the error's text
    EXPECT_TRUE(w.RadioButton2->isChecked());
    EXPECT_TRUE(w.Pnl_network->isVisibleTo(&w));
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(ReadIniString("C:\\Kelm\\bin\\kelm_ini.ini", "user_info", "connect_inf", ""), "2");
    EXPECT_FALSE(Exists("Kelm/bin/au"));
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});  // nothing started
    EXPECT_EQ(w.ExitStatus(), 1);
}

// Closing stops the pending timer. The 150 ms wait lets any queued timeout be handled, and the
// record shows that no launch followed.
TEST_F(WindowProfile, ClosingBeforeTheTimerFiresStartsNoRun) {
    TVeltControlF1& w = MakeWindow();
    w.FormShow();
    ASSERT_TRUE(w.Timer1->isActive());
    w.close();
    EXPECT_FALSE(w.Timer1->isActive());
    QTest::qWait(150);
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});
}

// The office code comes from ux.ini in the install folder, with the blanks around it dropped. In
// the table only an optional sign followed by decimal digits that fit in int32 converts:
// 2147483648 is one past INT32_MAX and gives -1, and a blank inside, a hex prefix or a bare sign
// also give -1.
TEST_F(WindowProfile, OfficeCodeFromTheInstallFolderSettings) {
    WriteIni("Kelm/bin/au/ux.ini", "[기본정보]\nuser_samuso_cd= 5512 \n");
    TVeltControlF1& w = MakeWindow();
    w.FormShow();
    EXPECT_EQ(w.FOfficeCode, 5512);
    // Stopped so that the table part runs with no run pending.
    w.Timer1->stop();

    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {{"5512", 5512}, {"", -1},     {"55a", -1},         {"a55", -1},
                 {"-7", -7},     {"+12", 12},  {"2147483648", -1},  {"12 3", -1},
                 {"0x1F", -1},   {"+", -1},    {"-", -1}};
    for (const Case& c : cases) EXPECT_EQ(OfficeCodeFromText(c.text), c.code) << c.text;
}

// The log line prefixes "message: " and writes each CR as the two characters backslash and r, so a
// message with a line break stays on one log line. The CP949 input comes out as the UTF-8 text
// expected here.
TEST(WindowLog, MessageLineShowsCarriageReturnsAsBackslashR) {
    EXPECT_EQ(MessageLogLine(Cp("서버파일정보 조회중 오류가 발생하였습니다\r연결 실패")),
              "message: 서버파일정보 조회중 오류가 발생하였습니다\\r연결 실패");
    EXPECT_EQ(MessageLogLine("a\r\rb"), "message: a\\r\\rb");
}

// ---- the run sequence ----------------------------------------------------------------

// Records the window's captions and the busy panel's showing and hiding.
class Recorder : public QObject {
public:
    std::vector<std::string> captions;
    std::vector<std::string> busy;

protected:
    // Captions are recorded only when they differ from the last one, so the same title set several
    // times counts once. Show and hide are counted only for progress bars. Returning false lets
    // every event reach its widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange) {
            const std::string title = static_cast<QWidget*>(watched)->windowTitle().toStdString();
            if (captions.empty() || captions.back() != title) captions.push_back(title);
        } else if (event->type() == QEvent::Show && qobject_cast<velt::controls::TKmProgressBar*>(watched)) {
            busy.push_back("show");
        } else if (event->type() == QEvent::Hide && qobject_cast<velt::controls::TKmProgressBar*>(watched)) {
            busy.push_back("hide");
        }
        return false;
    }
};

// Stamps the file with the DOS form of the date, as the update server and the install folder
// compare it; the test fails if the stamp cannot be set.
void SetDate(const std::filesystem::path& file, const velt::platform::DateTime& when) {
    ASSERT_TRUE(velt::platform::SetFileDosTime(file, *velt::platform::DateTimeToDos(when)));
}

// Both dates have even seconds, so they survive the two-second resolution of DOS times exactly. A
// file offered with kNew over one installed with kOld counts as newer; kNew against kNew does not.
const velt::platform::DateTime kOld{2008, 11, 27, 9, 0, 0};
const velt::platform::DateTime kNew{2024, 3, 5, 10, 15, 30};

// The server's release folder lies next to the drive root instead of inside it, so offered files
// reach the install folder only through the download. ux.ini sets office code 5512, which the
// launch record shows.
class WindowRun : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        release_ = root_.parent_path() / (root_.filename().string() + "-release");
        std::filesystem::create_directories(release_);
        MakeFolder("Kelm/bin/au");
        WriteIni("Kelm/bin/au/ux.ini", "[기본정보]\nuser_samuso_cd=5512\n");
    }
    void TearDown() override {
        WindowTest::TearDown();
        std::filesystem::remove_all(release_);
    }
    // Every profile on the test's own address; unsigned lists allowed unless said.
    void Settings(const std::string& address, bool allowUnsigned = true) {
        // Every profile points at one address, so whichever profile the window starts with
        // connects to the test's server. Each test uses an address of its own so that servers do
        // not collide.
        WriteIni("Kelm/bin/VeltControl.ini", "[hosts]\nprofile1=" + address + "\nprofile2=" + address +
                                                 "\nprofile3=" + address + "\n" +
                                                 (allowUnsigned ? "[security]\nallow_unsigned=1\n" : ""));
    }
    // Puts a file with its date into the release folder the server offers.
    void Offer(const std::string& name, const std::string& content, const velt::platform::DateTime& when) {
        const auto path = release_ / name;
        std::ofstream(path, std::ios::binary) << content;
        SetDate(path, when);
    }
    // Puts a file with its date into the install folder, as if installed earlier.
    void Install(const std::string& name, const std::string& content, const velt::platform::DateTime& when) {
        SetDate(MakeFile("Kelm/bin/au/" + name, content), when);
    }
    // Shows the window and lets the message loop run until it closes.
    void RunToTheEnd(TVeltControlF1& w) {
        // Filters are installed before showing so the first caption and the first busy panel
        // showing are caught.
        w.installEventFilter(&recorder);
        w.BusyPanel().installEventFilter(&recorder);
        w.show();
        QElapsedTimer clock;
        clock.start();
        while (w.isVisible() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(w.isVisible()) << "the run did not end";
    }

    std::filesystem::path release_;
    Recorder recorder;
};

const std::string kChecking = "최신 프로그램 확인중 입니다 ...";
const std::string kDownloading = "FILE DOWN LOAD ...";

// Only the installed program with an older date is fetched. It arrives as an archive that does not
// remain, it is installed with the server's date, and notes.txt is not taken because it is not one
// of the four programs. The run records a second "stop" before launching with the office code.
TEST_F(WindowRun, NewerArchiveIsDownloadedInstalledAndTheSuiteStarted) {
    Settings("127.0.0.70");
    UpdateServer server("127.0.0.70", release_);
    Offer("VeltAuct.exe", "new auction program", kNew);
    Offer("notes.txt", "not one of the four", kNew);
    Install("VeltAuct.exe", "old", kOld);
    TVeltControlF1& w = MakeWindow();
    RunToTheEnd(w);

    // One caption for checking and one for downloading; the busy panel shows and hides once for
    // each step.
    EXPECT_EQ(recorder.captions, (std::vector<std::string>{kChecking, kDownloading}));
    EXPECT_EQ(recorder.busy, (std::vector<std::string>{"show", "hide", "show", "hide"}));
    EXPECT_EQ(ReadFile("Kelm/bin/au/VeltAuct.exe"), "new auction program");
    EXPECT_EQ(velt::platform::FileDosTime(root_ / "Kelm/bin/au/VeltAuct.exe"), velt::platform::DateTimeToDos(kNew));
    EXPECT_FALSE(Exists("Kelm/bin/au/VeltAuct.exe.zip"));
    EXPECT_FALSE(Exists("Kelm/bin/au/notes.txt"));
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop", "launch office=5512"}));
    EXPECT_EQ(w.Lbl_network->text(), "1");
    EXPECT_EQ(w.edt_HomeDir->text().toStdString(), "C:\\KELM\\BIN\\AU");
    EXPECT_EQ(w.Data().rgd_Compare.RowCount(), 1);
    // The progress label starts with the file count, here file 1 of 1.
    EXPECT_EQ(w.Label1->text().toStdString().substr(0, 5), "[1/1 ");
    EXPECT_TRUE(w.Messages().Shown().empty());
    EXPECT_EQ(w.ExitStatus(), 0);
}

// The same content with the same date is not fetched. No downloading caption appears, the busy
// panel shows once, and the progress label keeps its initial "SIZE".
TEST_F(WindowRun, NothingNewerMeansNoDownloadCaption) {
    Settings("127.0.0.71");
    UpdateServer server("127.0.0.71", release_);
    Offer("VeltLog.exe", "same", kNew);
    Install("VeltLog.exe", "same", kNew);
    TVeltControlF1& w = MakeWindow();
    RunToTheEnd(w);
    EXPECT_EQ(recorder.captions, std::vector<std::string>{kChecking});
    EXPECT_EQ(recorder.busy, (std::vector<std::string>{"show", "hide"}));
    EXPECT_EQ(w.Label1->text(), "SIZE");
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop", "launch office=5512"}));
    EXPECT_EQ(w.ExitStatus(), 0);
}

// With no server at the address the run reports two errors, the TPStart error and then the failed
// file list, whose text continues after a CR. It still launches the suite and ends with status 3.
TEST_F(WindowRun, FailedFileListIsReportedAndTheRunGoesOn) {
    Settings("127.0.0.72");  // no server there
    Install("VeltAuct.exe", "old", kOld);
    TVeltControlF1& w = MakeWindow();
    RunToTheEnd(w);
    const auto& shown = w.Messages().Shown();
    ASSERT_EQ(shown.size(), 2u);
    // rfind with position 0 tests that the message starts with the prefix; on failure the message
    // is printed in UTF-8.
    EXPECT_EQ(shown[0].rfind(Cp("TPStart 오류 : 28 ("), 0), 0u) << velt::platform::Cp949ToUtf8(shown[0]);
    EXPECT_EQ(shown[1].rfind(Cp("서버파일정보 조회중 오류가 발생하였습니다\r"), 0), 0u);
    EXPECT_EQ(recorder.captions, std::vector<std::string>{kChecking});
    EXPECT_EQ(ReadFile("Kelm/bin/au/VeltAuct.exe"), "old");
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop", "launch office=5512"}));
    EXPECT_EQ(w.ExitStatus(), 3);  // ran to its end, with problems reported
}

// With no public key and no allow_unsigned the file list is refused. One message is shown, the
// server list stays empty and nothing is fetched, but the suite is still launched.
TEST_F(WindowRun, UnsignedListWithoutPermissionDownloadsNothing) {
    Settings("127.0.0.73", /*allowUnsigned=*/false);
    UpdateServer server("127.0.0.73", release_);
    Offer("VeltAuct.exe", "new", kNew);
    Install("VeltAuct.exe", "old", kOld);
    TVeltControlF1& w = MakeWindow();
    RunToTheEnd(w);
    ASSERT_EQ(w.Messages().Shown().size(), 1u);
    EXPECT_NE(velt::platform::Cp949ToUtf8(w.Messages().Shown()[0]).find("내려받지 않습니다"), std::string::npos);
    EXPECT_EQ(w.Data().rgd_Server_List.RowCount(), 0);
    EXPECT_EQ(ReadFile("Kelm/bin/au/VeltAuct.exe"), "old");
    EXPECT_EQ(recorder.busy, (std::vector<std::string>{"show", "hide"}));
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop", "launch office=5512"}));
}

// The environment file is removed after connecting, and the timer handler is called directly. The
// run stops its timer, sets the checking caption, shows no message, launches nothing and leaves
// exit status 1.
TEST_F(WindowRun, EnvironmentThatCannotBeLoadedClosesTheWindowAtOnce) {
    Settings("127.0.0.74");
    TVeltControlF1& w = MakeWindow();
    w.FormShow();
    ASSERT_TRUE(w.Timer1->isActive());
    std::filesystem::remove(root_ / kEnvFile);
    w.Timer1Timer();
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.windowTitle().toStdString(), kChecking);
    EXPECT_TRUE(w.Messages().Shown().empty());
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});
    EXPECT_EQ(w.ExitStatus(), 1);
}

// A size text that is not a number ends the download step with an error.
const std::vector<std::vector<std::string>> kBadSizeRow = {
    {"1", "A", "VeltAuct.exe.zip", "many", "2024-03-05 10:15:30"}};

// Attended, the window keeps modal boxes up. The pressOk timer closes any active modal widget
// every 20 ms, standing in for a person, and the window stays open after the error.
TEST_F(WindowRun, ErrorInTheSequenceLeavesTheWindowOpenWhenAttended) {
    Settings("127.0.0.75");
    UpdateServer server("127.0.0.75", kBadSizeRow);
    WindowOptions options = Options();
    options.unattended = false;
    TVeltControlF1& w = MakeWindow(options);
    // A person presses OK on every box.
    QTimer pressOk;
    QObject::connect(&pressOk, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    pressOk.start(20);
    w.show();
    QElapsedTimer clock;
    clock.start();
    // The wait ends on the first message, not on the window closing, because an attended window
    // stays open.
    while (w.Messages().Shown().empty() && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(w.Messages().Shown().size(), 1u);
    EXPECT_EQ(w.Messages().Shown()[0], "'many' is not a valid integer value");
    // The extra 200 ms shows that the window does not close later on its own.
    QTest::qWait(200);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_EQ(w.windowTitle().toStdString(), kChecking);
    // The compare grid keeps its one row both in the data and in the view's model.
    EXPECT_EQ(w.Data().rgd_Compare.RowCount(), 1);
    EXPECT_EQ(w.rgd_Compare->model()->rowCount(), 1);
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});  // the connect's only
    EXPECT_EQ(w.ExitStatus(), 1);
}

// Unattended, the same size error closes the window with status 1 before any launch.
TEST_F(WindowRun, ErrorInTheSequenceEndsAnUnattendedRun) {
    Settings("127.0.0.77");
    UpdateServer server("127.0.0.77", kBadSizeRow);
    TVeltControlF1& w = MakeWindow();
    RunToTheEnd(w);
    EXPECT_EQ(w.Messages().Shown(), std::vector<std::string>{"'many' is not a valid integer value"});
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});
    EXPECT_EQ(w.ExitStatus(), 1);
}

// The missing install folder fails the run. With snapshotPath set, the window saves a picture of
// itself, which the test loads and checks for size and for one pixel of the profile panel.
TEST_F(WindowRun, UnattendedErrorClosesWithStatusOneAndLeavesAPicture) {
    std::filesystem::remove_all(root_ / "Kelm/bin/au");
    Settings("127.0.0.76");
    WindowOptions options = Options();
    options.snapshotPath = (root_ / "snapshot.png").string();
    TVeltControlF1& w = MakeWindow(options);
    RunToTheEnd(w);
    EXPECT_EQ(w.ExitStatus(), 1);
    EXPECT_EQ(w.Messages().Shown().size(), 1u);
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});
    const QImage picture(QString::fromStdString(options.snapshotPath));
    ASSERT_EQ(picture.size(), QSize(665, 375));
    EXPECT_EQ(picture.pixelColor(195, 261), QColor(216, 228, 248));  // the profile panel stayed
}

}  // namespace
}  // namespace velt::app
