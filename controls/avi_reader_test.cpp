/*
 * Tests ReadAviClip on files built by MakeTestAvi, and TAnimate on clip files and on its built-in
 * clip. The reader tests trace pixel order, row padding, run-length frames drawing over earlier
 * ones, and a reason given for each input that cannot be played. The control tests check sizing to
 * a clip, the clearing that follows a failed open, and that painting shows the frame the timer has
 * reached.
 */
#include "controls/avi_reader.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "controls/animate.h"
#include "controls/avi_test_clip.h"

namespace velt::controls {
namespace {

using testing::MakeTestAvi;
using testing::TestAviSpec;

// Each value is truncated to one char, so values from 0 to 255 give the matching byte.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

// These are palette entries 0 to 3 of the default TestAviSpec.
const QRgb kBlack = qRgb(0, 0, 0), kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0),
           kBlue = qRgb(0, 0, 255);

// In the default 4 × 2 clip the first stored row is the bottom one. So 1,1,2,2 becomes red, red,
// green, green at y 1, and 3,0,0,3 becomes blue, black, black, blue at y 0.
TEST(AviReader, UncompressedEightBitFramesAreBottomUp) {
    TestAviSpec spec;
    spec.frames = {Bytes({1, 1, 2, 2, 3, 0, 0, 3}), Bytes({0, 0, 0, 0, 1, 1, 1, 1})};
    std::string why;
    const auto clip = ReadAviClip(MakeTestAvi(spec), &why);
    ASSERT_TRUE(clip) << why;
    EXPECT_EQ(clip->width, 4);
    EXPECT_EQ(clip->height, 2);
    // 50000 µs per frame gives 50 ms.
    EXPECT_EQ(clip->frameMilliseconds, 50);
    ASSERT_EQ(clip->frames.size(), 2u);
    const QImage& f = clip->frames[0];
    EXPECT_EQ(f.pixel(0, 0), kBlue);
    EXPECT_EQ(f.pixel(1, 0), kBlack);
    EXPECT_EQ(f.pixel(3, 0), kBlue);
    EXPECT_EQ(f.pixel(0, 1), kRed);
    EXPECT_EQ(f.pixel(3, 1), kGreen);
    // The second frame's top row is all index 1.
    EXPECT_EQ(clip->frames[1].pixel(2, 0), kRed);
}

// The stored bytes 0,0,255 are read blue, green, red and give red at the bottom row, y 1. The next
// row's 255,0,0 gives blue at y 0.
TEST(AviReader, TwentyFourBitRowsArePaddedToFourBytes) {
    TestAviSpec spec;
    spec.width = 1;
    spec.height = 2;
    spec.bits = 24;
    // Each row: blue, green, red and one pad byte.
    spec.frames = {Bytes({0, 0, 255, 0, 255, 0, 0, 0})};
    const auto clip = ReadAviClip(MakeTestAvi(spec));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames[0].pixel(0, 1), kRed);
    EXPECT_EQ(clip->frames[0].pixel(0, 0), kBlue);
}

TEST(AviReader, RunLengthFramesDrawOverThePreviousFrame) {
    TestAviSpec spec;
    spec.compression = 1;
    spec.frames = {
        // bottom row all red; end of line; absolute run 2,3,2 (padded); one black; end.
        Bytes({4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 0, 0, 1}),
        // move to x 2 of the top row, one red pixel, end.
        Bytes({0, 2, 2, 1, 1, 1, 0, 1}),
    };
    std::string why;
    const auto clip = ReadAviClip(MakeTestAvi(spec), &why);
    ASSERT_TRUE(clip) << why;
    // After a run of 4 reds fills y 1, the literal run 2,3,2 then one black fill y 0.
    const QImage& first = clip->frames[0];
    EXPECT_EQ(first.pixel(0, 1), kRed);
    EXPECT_EQ(first.pixel(3, 1), kRed);
    EXPECT_EQ(first.pixel(0, 0), kGreen);
    EXPECT_EQ(first.pixel(1, 0), kBlue);
    EXPECT_EQ(first.pixel(2, 0), kGreen);
    EXPECT_EQ(first.pixel(3, 0), kBlack);
    // The move 0,2,2,1 lands on x 2 of row 1 from the bottom, which is y 0. Only that pixel is
    // drawn; the rest comes from the first frame.
    const QImage& second = clip->frames[1];
    EXPECT_EQ(second.pixel(2, 0), kRed);
    EXPECT_EQ(second.pixel(1, 0), kBlue);  // untouched pixels stay
    EXPECT_EQ(second.pixel(0, 1), kRed);
}

// good builds a valid 4 × 2 8-bit clip. Each case changes one thing about it, and each must fail
// with a reason.
TEST(AviReader, RefusesWhatCannotBePlayed) {
    auto good = [] {
        TestAviSpec spec;
        spec.frames = {QByteArray(8, '\1')};
        return spec;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"not a RIFF file", QByteArray("GIF89a and more bytes")});
    // Fails at the RIFF tag check, which counts out-of-range bytes as no match.
    cases.push_back({"empty", QByteArray()});
    {
        auto s = good();
        s.withSound = true;
        // The extra audio stream makes otherStreams nonzero.
        cases.push_back({"clip with sound", MakeTestAvi(s)});
    }
    {
        auto s = good();
        s.compression = 2;
        cases.push_back({"4-bit run-length", MakeTestAvi(s)});
    }
    {
        auto s = good();
        s.bits = 16;
        s.frames = {QByteArray(16, '\0')};
        cases.push_back({"16-bit frames", MakeTestAvi(s)});
    }
    {
        auto s = good();
        s.frames = {QByteArray(5, '\1')};
        // 5 bytes are fewer than the 4 × 2 = 8 that DecodePlain needs.
        cases.push_back({"short frame", MakeTestAvi(s)});
    }
    {
        auto s = good();
        s.frames.clear();
        cases.push_back({"no frames", MakeTestAvi(s)});
    }
    {
        auto s = good();
        s.width = 100000;
        // Width 100000 exceeds kMaxSide.
        cases.push_back({"absurd size", MakeTestAvi(s)});
    }
    {
        QByteArray cut = MakeTestAvi(good());
        // The RIFF size now runs past the bytes. The walk is clamped to the array, and the movie
        // list's declared size then fails the chunk-past-its-list check.
        cut.chop(20);
        cases.push_back({"truncated file", cut});
    }
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ReadAviClip(c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

TEST(Animate, OpensAClipFileAtItsOwnSizeWithItsBackgroundClear) {
    QTemporaryDir dir;
    TestAviSpec spec;
    spec.width = 8;
    spec.height = 2;
    // The top row, all index 2, is green, and the bottom row's second byte is red. The test
    // expects the top-left colour to be drawn clear.
    spec.frames = {Bytes({0, 1, 1, 1, 1, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2})};
    const QString path = dir.filePath("clip.avi");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeTestAvi(spec));
    file.close();

    TAnimate animate;
    animate.move(15, 36);
    animate.SetFileName(path);
    EXPECT_EQ(animate.FileName(), path);
    // The control keeps its position and takes the clip's 8 × 2 size.
    EXPECT_EQ(animate.geometry(), QRect(15, 36, 8, 2));
    animate.SetActive(true);
    EXPECT_TRUE(animate.Active());
    QImage shown(8, 2, QImage::Format_ARGB32);
    shown.fill(Qt::transparent);
    animate.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);  // the green of the first pixel is the background
    EXPECT_EQ(shown.pixel(1, 1), kRed);
}

TEST(Animate, AFileThatCannotBePlayedLeavesNoClip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.avi");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The tags at bytes 0 and 8 pass, but the first chunk's size cannot fit in the file.
    file.write("RIFF....AVI nothing else");
    file.close();
    TAnimate animate;
    animate.SetCommonAVI(TCommonAVI::aviFindComputer);
    EXPECT_THROW(animate.SetFileName(path), AnimateError);
    EXPECT_THROW(animate.SetFileName(dir.filePath("missing.avi")), AnimateError);
    // A failed open leaves no frames, no file name and no built-in clip, so activation does
    // nothing.
    EXPECT_EQ(animate.FrameCount(), 0);
    EXPECT_TRUE(animate.FileName().isEmpty());
    EXPECT_EQ(animate.CommonAVI(), TCommonAVI::aviNone);
    animate.SetActive(true);
    EXPECT_FALSE(animate.Active());  // nothing to play
}

TEST(Animate, BuiltInClipFitsTheBusyPanelSlot) {
    const AviClip clip = FindComputerClip();
    EXPECT_LE(clip.width, 174);
    EXPECT_LE(clip.height, 16);
    EXPECT_GE(clip.frames.size(), 8u);
    // The first and middle frames must differ.
    EXPECT_NE(clip.frames.front(), clip.frames[clip.frames.size() / 2]);  // it moves
}

// Only opaque pixels are compared, because clear pixels show whatever lies behind the control.
TEST(Animate, BuiltInClipShowsEachFrameAsDrawn) {
    const AviClip clip = FindComputerClip();
    TAnimate animate;
    animate.SetCommonAVI(TCommonAVI::aviFindComputer);
    ASSERT_EQ(animate.FrameCount(), static_cast<int>(clip.frames.size()));
    ASSERT_EQ(animate.size(), QSize(clip.width, clip.height));
    // The opaque pixels of the frame shown are those of the clip's frame: the first,
    // and one the timer has moved on to.
    const auto expectShown = [&](int index) {
        const QImage shown = animate.grab().toImage();
        const QImage& want = clip.frames[static_cast<size_t>(index)];
        int opaque = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (qAlpha(want.pixel(x, y)) == 255) {
                    ++opaque;
                    ASSERT_EQ(shown.pixel(x, y), want.pixel(x, y)) << "frame " << index << " at " << x << "," << y;
                }
        EXPECT_GT(opaque, 0);
    };
    expectShown(0);
    animate.SetActive(true);
    QElapsedTimer clock;
    clock.start();
    while (animate.CurrentFrame() < 3 && clock.elapsed() < 5000) QTest::qWait(20);
    // Stopping first keeps the frame from changing between reading CurrentFrame and the grab.
    animate.SetActive(false);
    ASSERT_GE(animate.CurrentFrame(), 3);
    expectShown(animate.CurrentFrame());
}

}  // namespace
}  // namespace velt::controls
