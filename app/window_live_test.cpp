// The window while a call takes its time: a real update server behind velt-fault-proxy,
// which passes the archive on slowly (a few seconds for one file). The window must
// stay alive meanwhile (animation, timers, painting) and show the run in the same
// order as ever; closing it waits for the file under way.
//
// The WindowOnDesktop cases need a real X server with a window manager (the frame);
// scripts/window-desktop-test runs them under Xvfb and openbox, and they skip on
// any other platform.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/prctl.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QTimer>
#include <QtTest/QTest>

#include "app/launcher_test_server.h"
#include "app/window_test_support.h"
#include "controls/animate.h"
#include "controls/km_progress_bar.h"
#include "platform/codepage.h"
#include "platform/datetime.h"

namespace velt::app {
namespace {

using testing::UpdateServer;
using testing::WindowTest;

const std::string kChecking = "최신 프로그램 확인중 입니다 ...";
const std::string kDownloading = "FILE DOWN LOAD ...";
constexpr int kArchiveBytes = 200 * 1024;
constexpr int kBytesPerSecond = 64 * 1024;  // about three seconds for the archive

// What a person sees, in order, and what the GUI thread did while the panel showed
// during the download.
class Watcher : public QObject {
public:
    Watcher(TVeltControlF1& w) : w_(w) {
        w.installEventFilter(this);
        w.BusyPanel().installEventFilter(this);
        // A timer of the GUI thread: it samples the animation and asks for a repaint.
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            if (!InDownloadCall()) return;
            ++ticks;
            const int frame = w_.BusyPanel().Animate()->CurrentFrame();
            if (frame != lastFrame_) ++frameChanges;
            lastFrame_ = frame;
            if (onTick) onTick();
            w_.update();
        });
        tick_.start(20);
    }

    bool InDownloadCall() const {
        return w_.BusyPanel().isVisible() && w_.windowTitle().toStdString() == kDownloading;
    }

    std::vector<std::string> seen;
    int ticks = 0;
    int frameChanges = 0;
    int paints = 0;
    std::function<void()> onTick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &w_ && event->type() == QEvent::WindowTitleChange) {
            seen.push_back("caption " + w_.windowTitle().toStdString());
        } else if (watched == &w_ && event->type() == QEvent::Paint && InDownloadCall()) {
            ++paints;
        } else if (watched == &w_.BusyPanel() && event->type() == QEvent::Show) {
            seen.push_back("panel | " + w_.Label1->text().toStdString().substr(0, 5));
        } else if (watched == &w_.BusyPanel() && event->type() == QEvent::Hide) {
            seen.push_back("no panel");
        }
        return false;
    }

private:
    TVeltControlF1& w_;
    QTimer tick_;
    int lastFrame_ = -1;
};

class WindowSlowDownload : public WindowTest {
protected:
    // proxy: where the launcher connects; server: where the server listens.
    void Start(const std::string& proxy, const std::string& server) {
        release_ = root_.parent_path() / (root_.filename().string() + "-release");
        std::filesystem::create_directories(release_);
        MakeFolder("Kelm/bin/au");
        WriteIni("Kelm/bin/au/ux.ini", "[기본정보]\nuser_samuso_cd=5512\n");
        WriteIni("Kelm/bin/VeltControl.ini",
                 "[hosts]\nprofile1=" + proxy + "\n[security]\nallow_unsigned=1\n");
        // Random bytes: the archive is as large as the file.
        std::string content(kArchiveBytes, '\0');
        std::mt19937 random(7);
        for (char& c : content) c = static_cast<char>(random());
        content_ = content;
        std::ofstream(release_ / "VeltAuct.exe", std::ios::binary) << content;
        const velt::platform::DateTime when{2024, 3, 5, 10, 15, 30};
        velt::platform::SetFileDosTime(release_ / "VeltAuct.exe", *velt::platform::DateTimeToDos(when));
        proxy_.setProgram(QStringLiteral(VELT_FAULT_PROXY));
        proxy_.setArguments({"--listen", QString::fromStdString(proxy + ":7777"), "--to",
                             QString::fromStdString(server + ":7777"), "--on", "OMAN0307R5",
                             "--after-bytes", "0", "--then", QString("trickle:%1").arg(kBytesPerSecond)});
        // The proxy ends with the test, however the test ends.
        proxy_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        proxy_.start();
        ASSERT_TRUE(proxy_.waitForReadyRead(5000)) << "velt-fault-proxy did not start";
        ASSERT_TRUE(proxy_.readLine().startsWith("listening"));
        // Started after the proxy, whose process would otherwise inherit its socket.
        server_ = std::make_unique<UpdateServer>(server, release_);
    }
    // An older VeltAuct.exe in the install folder.
    void InstallOld() {
        const velt::platform::DateTime old{2008, 11, 27, 9, 0, 0};
        velt::platform::SetFileDosTime(MakeFile("Kelm/bin/au/VeltAuct.exe", "old"),
                                       *velt::platform::DateTimeToDos(old));
    }
    void TearDown() override {
        proxy_.kill();
        proxy_.waitForFinished(5000);
        server_.reset();
        WindowTest::TearDown();
        std::filesystem::remove_all(release_);
    }
    // Shows the window and lets the event loop run until it closes.
    void RunToTheEnd(TVeltControlF1& w) {
        w.show();
        QElapsedTimer clock;
        clock.start();
        while (w.isVisible() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(w.isVisible()) << "the run did not end";
        elapsedMs_ = clock.elapsed();
    }

    std::filesystem::path release_;
    std::string content_;
    std::unique_ptr<UpdateServer> server_;
    QProcess proxy_;
    qint64 elapsedMs_ = 0;
};

TEST_F(WindowSlowDownload, TheWindowLivesThroughTheCallAndShowsTheRunInOrder) {
    Start("127.0.0.83", "127.0.0.84");
    InstallOld();
    TVeltControlF1& w = MakeWindow();
    Watcher watcher(w);
    RunToTheEnd(w);

    EXPECT_GE(elapsedMs_, 2000) << "the download was not slow";
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"caption " + kChecking, "panel | SIZE", "no panel",
                                                      "caption " + kDownloading, "panel | FILE ", "no panel"}));
    // The progress line of the file comes once the file is in, as it always did.
    EXPECT_EQ(w.Label1->text().toStdString().substr(0, 5), "[1/1 ");
    // During the download call: a GUI-thread timer fired (every 20 ms over seconds), the
    // animation moved on, and the window was painted.
    EXPECT_GE(watcher.ticks, 20);
    EXPECT_GE(watcher.frameChanges, 5);
    EXPECT_GE(watcher.paints, 5);
    EXPECT_TRUE(w.Messages().Shown().empty());
    EXPECT_TRUE(ReadFile("Kelm/bin/au/VeltAuct.exe") == content_) << "VeltAuct.exe is not the new one";
    EXPECT_EQ(suiteCalls, (std::vector<std::string>{"stop", "stop", "launch office=5512"}));
    EXPECT_EQ(w.ExitStatus(), 0);
}

TEST_F(WindowSlowDownload, ClosingDuringTheCallFinishesTheFileAndStartsNothing) {
    Start("127.0.0.85", "127.0.0.86");
    InstallOld();
    TVeltControlF1& w = MakeWindow();
    Watcher watcher(w);
    bool stayed = false;
    watcher.onTick = [&] {
        if (watcher.ticks != 5) return;
        w.close();  // as the title bar's close button does
        stayed = w.isVisible();
    };
    RunToTheEnd(w);

    EXPECT_TRUE(stayed) << "the window closed in the middle of the call";
    EXPECT_GE(watcher.ticks, 20);  // the call went on to its end
    EXPECT_TRUE(ReadFile("Kelm/bin/au/VeltAuct.exe") == content_) << "VeltAuct.exe is not the new one";
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "Kelm/bin/au"))
        EXPECT_TRUE(entry.path().filename() == "VeltAuct.exe" || entry.path().filename() == "ux.ini" ||
                    entry.path().filename() == "tmax.env")
            << "left behind: " << entry.path().filename();
    EXPECT_EQ(suiteCalls, std::vector<std::string>{"stop"});  // the connect's only
    EXPECT_EQ(w.ExitStatus(), 1);
}

// ---- on a desktop with a window manager --------------------------------------------

class WindowOnDesktop : public WindowSlowDownload {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server with a window manager";
        WindowSlowDownload::SetUp();
    }
};

TEST_F(WindowOnDesktop, BusyPanelIsCentredOnTheFramedWindow) {
    Start("127.0.0.87", "127.0.0.88");
    InstallOld();
    TVeltControlF1& w = MakeWindow();
    Watcher watcher(w);
    QRect frame, client, panel;
    watcher.onTick = [&] {
        if (watcher.ticks != 25) return;
        // The window system's frame (QWidget::frameGeometry may lag behind it).
        frame = w.windowHandle()->frameGeometry();
        client = w.geometry();
        panel = w.BusyPanel().geometry();
        // A picture of the whole screen, title bar included, in the middle of the call.
        if (const char* picture = std::getenv("VELT_MIDDOWNLOAD_PICTURE"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(picture), "PNG");
    };
    RunToTheEnd(w);

    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(frame.height(), client.height()) << "the window manager gave the window no title bar";
    EXPECT_EQ(client.size(), QSize(665, 375));
    EXPECT_EQ(panel, QRect((frame.width() - 200) / 2, (frame.height() - 64) / 2, 200, 64));
    EXPECT_TRUE(ReadFile("Kelm/bin/au/VeltAuct.exe") == content_) << "VeltAuct.exe is not the new one";
}

}  // namespace
}  // namespace velt::app
