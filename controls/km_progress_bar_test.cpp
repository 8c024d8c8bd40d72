/*
 * Exercises the busy panel on a plain QWidget window under a drive-root fixture, where WriteClip
 * places a clip under Kelm/bin so that the panel's fixed path finds it. The tests read the
 * children and their geometry directly. An event filter counts paints to show that ShowBusy paints
 * at once, and a grab of the window checks the picture.
 */
#include "controls/km_progress_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QtTest/QTest>

#include "controls/animate.h"
#include "controls/avi_test_clip.h"
#include "platform/drive_root_fixture.h"

namespace velt::controls {
namespace {


// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only counts; returning false lets the paint go on to the widget.
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class KmProgressBarTest : public velt::platform::DriveRootTest {
protected:
    void SetUp() override {
        DriveRootTest::SetUp();
        // While the window is not shown, the panel centres on the window's own size: 665 × 375
        // puts it at (232, 155).
        window.resize(665, 375);
    }
    void WriteClip(const QByteArray& bytes) {
        // The explicit size keeps embedded NUL bytes, as in the unplayable clip below.
        MakeFile("Kelm/bin/ProgressBar.avi", std::string_view(bytes.constData(), bytes.size()));
    }
    QWidget window;
};

TEST_F(KmProgressBarTest, CentredHiddenPanelWithTheBuiltInClipWhenNoFile) {
    TKmProgressBar panel(&window);
    EXPECT_EQ(panel.parentWidget(), &window);
    EXPECT_EQ(panel.geometry(), QRect((665 - 200) / 2, (375 - 64) / 2, 200, 64));
    EXPECT_FALSE(panel.isVisibleTo(&window));
    ASSERT_NE(panel.Image(), nullptr);
    EXPECT_EQ(panel.Image()->geometry(), QRect(0, 0, 200, 64));
    EXPECT_EQ(panel.Image()->pixmap().size(), QSize(200, 64));
    TAnimate* animate = panel.Animate();
    // With no file, the constructor's fallback puts the built-in clip at (13, 32), 174 × 16.
    EXPECT_EQ(animate->geometry(), QRect(13, 32, 174, 16));
    EXPECT_EQ(animate->CommonAVI(), TCommonAVI::aviFindComputer);
    EXPECT_TRUE(animate->FileName().isEmpty());
    EXPECT_FALSE(animate->AutoSize());
    EXPECT_FALSE(animate->Active());
    EXPECT_EQ(panel.ProgressBar()->geometry(), QRect(14, 35, 172, 11));
    EXPECT_EQ(panel.ProgressBar()->maximum(), 100);
    EXPECT_EQ(panel.ProgressType(), TProgressType::ptAni);
}

TEST_F(KmProgressBarTest, PlayableClipFileSitsAtItsOwnSize) {
    testing::TestAviSpec spec;
    spec.width = 40;
    spec.height = 10;
    spec.frames = {QByteArray(40 * 10, '\1'), QByteArray(40 * 10, '\2')};
    WriteClip(testing::MakeTestAvi(spec));
    window.resize(400, 300);
    TKmProgressBar panel(&window);
    // For 400 × 300: (400 - 200) / 2 = 100 and (300 - 64) / 2 = 118.
    EXPECT_EQ(panel.geometry(), QRect(100, 118, 200, 64));
    // A playable file keeps the clip's own size at the (15, 36) place.
    EXPECT_EQ(panel.Animate()->geometry(), QRect(15, 36, 40, 10));
    EXPECT_EQ(panel.Animate()->CommonAVI(), TCommonAVI::aviNone);
    EXPECT_FALSE(panel.Animate()->FileName().isEmpty());
}

TEST_F(KmProgressBarTest, UnplayableClipFileFallsBackSilently) {
    // Begins like a RIFF file but is not a playable clip, so the result matches having no file.
    WriteClip("RIFF\x10\0\0\0AVI not really");
    TKmProgressBar panel(&window);
    EXPECT_EQ(panel.Animate()->geometry(), QRect(13, 32, 174, 16));
    EXPECT_EQ(panel.Animate()->CommonAVI(), TCommonAVI::aviFindComputer);
}

TEST_F(KmProgressBarTest, ShowPaintsAtOnceAndHideStopsTheAnimation) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TKmProgressBar panel(&window);
    PaintCounter counter;
    panel.Image()->installEventFilter(&counter);
    // ShowBusy repaints the image itself, so the counter sees a paint without any event
    // processing.
    panel.ShowBusy();  // no event loop in between
    EXPECT_GE(counter.paints, 1);
    const QImage picture = window.grab(panel.geometry()).toImage();
    picture.save(VELT_PICTURE_DIR "/busy_panel.png");
    EXPECT_EQ(picture.size(), QSize(200, 64));
    EXPECT_EQ(picture.pixelColor(70, 40), QColor(Qt::white));  // the slot between two computers
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.Animate()->isVisible());
    EXPECT_TRUE(panel.Animate()->Active());
    EXPECT_FALSE(panel.ProgressBar()->isVisible());
    // Showing again keeps the panel shown, and the repeated HideBusy below likewise keeps it
    // hidden.
    panel.ShowBusy();
    EXPECT_TRUE(panel.isVisible());
    panel.HideBusy();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.Animate()->Active());
    // isVisibleTo(&panel) reads the child's own hidden state, which isVisible cannot show while
    // the panel is hidden.
    EXPECT_FALSE(panel.Animate()->isVisibleTo(&panel));
    panel.HideBusy();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(KmProgressBarTest, MaxShowsTheStepBarAndKeepsARunningAnimation) {
    window.show();
    TKmProgressBar panel(&window);
    panel.ShowBusy();
    // SetMax switches to ptStep and shows the bar, but it does not stop or hide the running
    // animation.
    panel.SetMax(10);
    EXPECT_EQ(panel.Max(), 10);
    EXPECT_EQ(panel.ProgressType(), TProgressType::ptStep);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.ProgressBar()->isVisible());
    EXPECT_EQ(panel.ProgressBar()->value(), 0);
    EXPECT_EQ(panel.ProgressBar()->maximum(), 10);
    EXPECT_TRUE(panel.Animate()->isVisible());
    // Hiding now acts on the bar; the animation keeps running inside the hidden panel
    // and is back on screen with the next ShowBusy.
    panel.HideBusy();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panel.ProgressBar()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Animate()->Active());
    EXPECT_TRUE(panel.Animate()->isVisibleTo(&panel));
    EXPECT_EQ(panel.ProgressType(), TProgressType::ptStep);
}

TEST_F(KmProgressBarTest, ServiceCallsAlwaysRunWithTheAnimation) {
    window.show();
    TKmProgressBar panel(&window);
    // Leaves the panel in step mode; the service wrapper has to switch it back.
    panel.SetMax(5);
    panel.HideBusy();
    KmServiceBusy busy(panel);
    busy.ShowBusy();
    EXPECT_EQ(panel.ProgressType(), TProgressType::ptAni);
    EXPECT_TRUE(panel.Animate()->Active());
    busy.HideBusy();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(KmProgressBarTest, OwnerOutsideAnyWindowNeverShows) {
    QObject owner;
    // Allocated with new: it has no parent, and since the owner is not its window, it deletes
    // itself when the owner is destroyed at the end of the test.
    auto* panel = new TKmProgressBar(&owner);
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_EQ(panel->Image(), nullptr);
    EXPECT_EQ(panel->Animate(), nullptr);
    EXPECT_EQ(panel->ProgressBar(), nullptr);
    panel->ShowBusy();
    EXPECT_FALSE(panel->isVisible());
    // SetMax still stores the maximum and the mode; only the showing is skipped.
    panel->SetMax(7);
    EXPECT_EQ(panel->Max(), 7);
    EXPECT_EQ(panel->ProgressType(), TProgressType::ptStep);
    EXPECT_FALSE(panel->isVisible());
    // The owner frees it.
}

TEST_F(KmProgressBarTest, OwnerThatIsNoWidgetFindsTheWindowOfItsParent) {
    QWidget* inner = new QWidget(&window);
    // Not a widget, so FindForm falls back to its parent inner, whose window is the test window.
    QObject owner(inner);
    TKmProgressBar panel(&owner);
    EXPECT_EQ(panel.parentWidget(), &window);
    EXPECT_NE(panel.Image(), nullptr);
}

}  // namespace
}  // namespace velt::controls
